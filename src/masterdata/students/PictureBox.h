#pragma once

// A picture of the student card: shows stored picture bytes scaled to fit,
// a click asks for a file to load, the context menu offers deleting.

#include <QByteArray>
#include <QLabel>

class QAction;

namespace kv::masterdata {

class PictureBox : public QLabel {
    Q_OBJECT
public:
    PictureBox(const QString& deleteCaption, QWidget* parent = nullptr);
    // A picture that offers no deleting (as a form declares it).
    explicit PictureBox(QWidget* parent);

    // Shows stored bytes (a bitmap as a bitmap, anything else as JPEG).
    void showBytes(const QByteArray& bytes);
    bool isEmpty() const { return m_image.isNull(); }
    const QImage& image() const { return m_image; }
    // Whether clicks and the context menu act.
    void setEditable(bool editable);
    QAction* deleteAction() const { return m_delete; }

Q_SIGNALS:
    void loadRequested();
    void deleteRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_image;
    QAction* m_delete;
    bool m_editable = true;
    void rescale();
};

} // namespace kv::masterdata
