#pragma once

#include "affairs/printouts/PrintoutCommon.h"

#include <QDate>

namespace kv::affairs {

// The four certificates of study.
enum class CertificateKind {
    CompletedPart,      // "IZZIŅA par apgūto programmas daļu"
    StudyProgress,      // "Ziņas par studiju gaitu pa semestriem"
    AcademicBySemester, // "AKADĒMISKĀ IZZIŅA" with sums per semester
    AcademicItalian,    // "Certificato accademico"
};

// The statement of a certificate's grade rows (parameter :ISSTUDENTS): the
// student, programme and teacher are left-joined so that a student without
// a programme or a grade without a teacher still gets a full certificate;
// passedOnly keeps passed grades only.
QString CertificateSql(CertificateKind kind, bool passedOnly);

// The opening paragraph, from the first grade row and the institution name.
QString CertificateParagraph(CertificateKind kind, const kv::report::Context& c, const QString& orgName);
// "Vārds Uzvārds, amats" of the grade's teacher; empty without one.
QString TeacherFullText(const kv::report::Context& c);
// A date as the certificates write it; empty for none.
QString DateText(const QDate& date);

// The common part of the four forms: the student key, the settings row and
// the grade rows read afresh before each rendering.
class CertificatePrintout : public kv::report::Printout {
public:
    int IsStudents = 0;

protected:
    explicit CertificatePrintout(CertificateKind kind);
    virtual bool passedOnly() const { return true; }
    // More work at the start of each rendering, after the rows are read.
    virtual void startRendering() {}
    QString noDataText() const override;
    // The institution's name, centred at the top of the title.
    void addInstitutionLine(kv::report::Band& band);
    // A group per semester (by the key field), headed by the semester in words.
    kv::report::Group& addSemesterGroup(const QString& keyField);
    // The title's opening paragraph label, stretching down as the text needs.
    void addParagraph(kv::report::Band& band, const QRectF& rect, double points);
    // The column captions of a semester group, as a child band of its header.
    void addCaptions(kv::report::Band& header, const QList<Column>& columns);
    // The signer at the end: a title on the left, the name on the right.
    void addSigner(kv::report::Band& band, double y, kv::report::Expr title, kv::report::Expr name);

    CertificateKind m_kind;
    InstitutionDetails m_isi;
};

} // namespace kv::affairs
