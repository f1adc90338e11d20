#pragma once

// Ids of the windows the main window and other subsystems open through the
// window registry. A subsystem's registration function adds a factory for
// each id it builds; an id without one stays disabled in the menu.
namespace kv::ids {

// master data
inline constexpr char Programmes[] = "masterdata.programmes";          // TStudprogrKurssTema
inline constexpr char Classifier[] = "masterdata.classifier";          // TKlasifikators (arg "TableName")
inline constexpr char StudyPlans[] = "masterdata.studyplans";          // TO_StudPlans
inline constexpr char Students[] = "masterdata.students";              // TStudentuKlasif
inline constexpr char Teachers[] = "masterdata.teachers";              // TPasniedzejiKlasif
// teaching
inline constexpr char GradeSheets[] = "teaching.gradesheets";          // TO_AtzimesEdit
inline constexpr char Timetable[] = "teaching.timetable";              // TLekcijuPlans
// student affairs
inline constexpr char Orders[] = "affairs.orders";                     // TO_Pavele
inline constexpr char StudentReports[] = "affairs.studentreports";     // TStudentuAtskaites
// finance
inline constexpr char Invoices[] = "finance.invoices";                 // TIzrakstisana
inline constexpr char Payments[] = "finance.payments";                 // TApmaksas
inline constexpr char AccountingExport[] = "finance.accountingexport"; // TKZQEksport
// e-learning
inline constexpr char Materials[] = "elearning.materials";             // TO_Materiali
inline constexpr char TestAuthoring[] = "elearning.tests";             // TO_Tests
inline constexpr char TestTaking[] = "elearning.testtaking";           // TTestsProcess
inline constexpr char TestReports[] = "elearning.testreports";         // TTestuRezultati
inline constexpr char AccessPeriods[] = "elearning.accessperiods";     // TPiekluveTestiemMaterialiem
inline constexpr char Moodle[] = "elearning.moodle";                   // TMoodleExchange
// state reporting
inline constexpr char Koledza2[] = "statereports.koledza2";            // TKoledza2
inline constexpr char Statistics[] = "statereports.statistics";        // TStatAtskaites
inline constexpr char ViisExport[] = "statereports.viis";              // TExportVIIS
// application core
inline constexpr char SystemSettings[] = "core.settings";              // TSistemasIestatijumi
inline constexpr char UserRights[] = "core.userrights";                // TLietotajuTiesibas
inline constexpr char Backup[] = "core.backup";                        // TArhivesana (arg "DatabasePath")
// document output
inline constexpr char TemplateTexts[] = "documents.templates";         // TDiplLigumuTeksti
// list generator: one window per dictionary table, id "listgen." + table
inline constexpr char ListGenPrefix[] = "listgen.";

} // namespace kv::ids
