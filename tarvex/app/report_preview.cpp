/*
 * The report is shown in a modal print preview that has it painted on request, after the preview's
 * print action has been moved to the front of the tool bar.
 */
#include "app/report_preview.h"

#include "base/message_sink.h"

#include <QAction>
#include <QCoreApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace {

// Qt keeps the print action at the far end of the tool bar, which a narrow screen moves into its overflow.
void PutPrintFirst(QPrintPreviewDialog& preview)
{
    auto* bar = preview.findChild<QToolBar*>();
    if (!bar || bar->actions().isEmpty())
        return;
    // The action is recognised by its text, so the lookup uses the dialog's own translation
    // context; when no text matches, the tool bar stays as it is.
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : bar->actions()) {
        if (action->text() == print) {
            bar->removeAction(action);
            bar->insertAction(bar->actions().first(), action);
            return;
        }
    }
}

} // namespace

void ShowReportPreview(const CConfigStore& store, const ProgrammingReport::Options& options, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    ProgrammingReport::SetUpPage(printer);
    printer.setDocName(QStringLiteral("编程报告"));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("打印报告"));
    PutPrintFirst(preview);
    // The preview may ask for the pages more than once, and exec returns only when it closes, so
    // the captured references stay valid for each request.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&store, &options](QPrinter* target) {
        if (const CResult painted = ProgrammingReport::Paint(store, *target, options); !painted)
            ShowMessages(painted);
    });
    preview.exec();
}
