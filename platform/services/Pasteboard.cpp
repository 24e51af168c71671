#include "platform/services/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/devices/EventLog.h"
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

void setString(const std::string& text) {
    memory() = {text, nullptr};
    EventLog::shared().record("pasteboard text");
    if (QClipboard* c = desktop()) c->setText(QString::fromStdString(text));
}

std::string string() {
    if (QClipboard* c = desktop()) return c->text().toStdString();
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
