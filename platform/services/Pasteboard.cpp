#include "platform/services/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/devices/EventLog.h"
#include "platform/foundation/Utf8.h"
#include "platform/graphics/QtBridge.h"
#include "platform/services/Services.h"

namespace {
struct Memory {
    std::string text;
    ImagePtr image;
};
Memory& memory() {
    static Memory m;
    return m;
}
QClipboard* desktop() {
    if (!Services::desktopIntegration() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return QGuiApplication::clipboard();
}
}  // namespace

namespace Pasteboard {

void setString(const std::string& bytes) {
    // Text on the pasteboard is valid UTF-8, whoever put it there.
    const std::string text = utf8::makeValid(bytes);
    memory() = {text, nullptr};
    EventLog::shared().record("pasteboard text");
    if (QClipboard* c = desktop()) c->setText(QString::fromStdString(text));
}

std::string string() {
    // The desktop's clipboard may hold lone surrogates; what a field gets is valid UTF-8.
    if (QClipboard* c = desktop()) return utf8::makeValid(c->text().toStdString());
    return memory().text;
}

void setImage(const ImagePtr& image) {
    if (!image) return;
    memory() = {"", image};
    EventLog::shared().record("pasteboard image %dx%d", image->pixelWidth(), image->pixelHeight());
    if (QClipboard* c = desktop()) c->setImage(qtbridge::qImage(*image));
}

ImagePtr image() { return memory().image; }

void clear() { memory() = {}; }

}  // namespace Pasteboard
