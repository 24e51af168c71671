/*
 * Runs one export of a CSV log: sendDataViaEmail packs the archive, then presents a mail composer
 * with it attached or shows an alert, and these paths end in finish, which calls the finished
 * callback. The mailer is the delegate of its alerts and holds them only weakly; its destructor
 * detaches any still alive. The composer's completion handler captures a weak pointer, so a mailer
 * released while the sheet is up is not called back, and the sheet is still dismissed.
 */
#include "Common/DataLogMailer.h"

#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SaveFailures.h"
#include "Common/SendFailedAlert.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/AudioSession.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Application.h"

namespace {
// The click needs both the sound setting on and an output volume above 0; a muted device gets no
// click even with sounds enabled.
bool soundAudible() {
    return gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0;
}
}  // namespace

std::shared_ptr<DataLogMailer> DataLogMailer::make(CsvDataLog log, std::function<ViewController*()> presenter,
                                                   std::function<void()> finished) {
    return std::make_shared<DataLogMailer>(std::move(log), std::move(presenter), std::move(finished));
}

DataLogMailer::DataLogMailer(CsvDataLog log, std::function<ViewController*()> presenter, std::function<void()> finished)
    : mLog(std::move(log)), mPresenter(std::move(presenter)), mFinished(std::move(finished)) {}

DataLogMailer::~DataLogMailer() {
    // Alerts still on screen outlive us: they must not call back.
    for (auto* alert : {&mConfigMailAccountAlert, &mExportFailedAlert, &mLogWriteFailedAlert, &mMailFailedAlert})
        if (auto a = alert->lock()) a->setDelegate(nullptr);
}

// Only the first "%@" is replaced: fill("%@...", "Settings") gives "Settings...", and a format
// without one comes back unchanged.
std::string DataLogMailer::fill(std::string format, const std::string& arg) {
    const size_t at = format.find("%@");
    if (at != std::string::npos) format.replace(at, 2, arg);
    return format;
}

// Falls back to the fixed name, with a log line, when the plist is missing, unreadable or has an
// empty name.
std::string DataLogMailer::bundleName() {
    const std::string path = Paths::bundleResource("Info.plist");
    if (!path.empty())
        if (std::optional<Value> info = PropertyList::read(path)) {
            const std::string name = (*info)["CFBundleName"].stringValue();
            if (!name.empty()) return name;
        }
    TR_LOG("Data log: the bundle has no name in its Info.plist");
    return "Tallyrig";
}

void DataLogMailer::finish() {
    // The callback may release us; keep ourselves until it returns.
    auto keep = weak_from_this().lock();
    if (mFinished) mFinished();
}

void DataLogMailer::sendDataViaEmail() {
    if (soundAudible()) playClickSound(1.0f);
    std::string why;
    if (!mLog.makeArchive(&why)) {
        showExportFailedAlert(why);
        return;
    }
    showMailComposer();
}

void DataLogMailer::showMailComposer() {
    if (MailComposeViewController::canSendMail()) {
        displayComposerSheet();
        return;
    }
    const std::string message =
        fill(LocalizedString("You must setup %@ account on your device to use this feature"), LocalizedString("Mail"));
    auto alert = CustomAlertView::alertWith(message, {fill("%@...", LocalizedString("Settings")), LocalizedString("Close")});
    // Without an alert nothing would ever call finish, so the instrument is told at once.
    if (!alert) {
        TR_LOG("Data log: the mail account alert could not be shown");
        finish();
        return;
    }
    alert->setDelegate(this);
    // Kept before show so alertView can tell this alert from the failure alerts by pointer.
    mConfigMailAccountAlert = alert;
    alert->show();
}

void DataLogMailer::showExportFailedAlert(const std::string& reason) {
    TR_LOG("Data log: %s could not be packed for export (%s)", mLog.logFileName().c_str(), reason.c_str());
    auto alert = SaveFailures::showAlert(LocalizedString("The data could not be exported."), reason, this);
    if (!alert) {
        finish();
        return;
    }
    mExportFailedAlert = alert;
}

void DataLogMailer::showMailFailedAlert(const std::string& reason) {
    auto alert = showSendFailedAlert(LocalizedString("The data could not be sent."), reason, this);
    if (!alert) {
        finish();
        return;
    }
    mMailFailedAlert = alert;
}

void DataLogMailer::showLogWriteFailedAlert() {
    // A second write failure while the first alert is up adds nothing and does not call finish;
    // that alert's dismissal does.
    if (mLogWriteFailedAlert.lock()) return;
    auto alert = SaveFailures::showAlert(LocalizedString("The data could not be written to the log."),
                                         mLog.writeFailureReason(), this);
    if (!alert) {
        finish();
        return;
    }
    mLogWriteFailedAlert = alert;
}

std::string DataLogMailer::rowsLine(const CsvDataLog& log) {
    const std::string rows = std::to_string(log.rowCount());
    // With 500 rows and some dropped the line reads "The log holds its newest 500 rows; older rows
    // are not kept."; with none dropped, "The log holds 500 rows.".
    if (log.droppedRows() > 0) return fill(LocalizedString("The log holds its newest %@ rows; older rows are not kept.\n"), rows);
    return fill(LocalizedString("The log holds %@ rows.\n"), rows);
}

void DataLogMailer::displayComposerSheet() {
    std::string why;
    const std::optional<std::string> archive = Files::read(mLog.archivePath(), Files::kDefaultReadCap, &why);
    if (!archive) {
        // The read's reason is made a sentence for the alert's text.
        showExportFailedAlert(SaveFailures::sentence(why));
        return;
    }
    auto composer = std::make_shared<MailComposeViewController>();
    const std::string name = bundleName();
    composer->setSubject(fill(LocalizedString("%@ data"), name));
    composer->setMessageBody(fill(LocalizedString("Thanks for using %@.\n"), name) + rowsLine(mLog), false);
    composer->addAttachmentData(*archive, "application/zip", mLog.archiveFileName());
    std::weak_ptr<DataLogMailer> weak = weak_from_this();
    composer->setCompletionHandler([weak](MailComposeViewController& c, MailComposeResult result, const std::string& error) {
        auto self = weak.lock();
        if (self && result == MailComposeResult::Failed) {
            // The instrument resumes once the user has read why.
            c.dismiss();
            self->showMailFailedAlert(error);
            return;
        }
        // The instrument resumes first, then the sheet goes.
        if (self) self->finish();
        c.dismiss();
    });
    mComposer = composer;
    ViewController* controller = mPresenter ? mPresenter() : nullptr;
    if (controller && controller->isViewLoaded() && controller->view()->window())
        controller->presentModalViewController(composer, true);
    else
        composer->presentOverKeyWindow();
}

void DataLogMailer::alertView(CustomAlertView* alertView, int buttonIndex) {
    if (soundAudible()) playClickSound(1.0f);
    // Every alert this mailer is delegate of ends the export here; only button 0 of the
    // mail-account alert first opens the mail set-up.
    if (alertView && alertView == mConfigMailAccountAlert.lock().get() && buttonIndex == 0)
        Application::shared().openURL("mailto:");
    finish();
}
