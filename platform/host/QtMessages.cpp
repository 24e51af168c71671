#include "platform/host/QtMessages.h"

#include <QString>

#include <cstdio>
#include <cstring>

#include "platform/foundation/Log.h"

namespace {

// Backends that say what the machine lacks; the program logs what it does without it.
constexpr const char* kRoutineCategories[] = {"qt.multimedia", "qt.positioning", "qt.sensors"};
// The same said without a category: Qt Multimedia's PulseAudio client, QStandardPaths on the
// runtime folder (missing or shared under su and sudo; the program then uses its own), a window
// platform that cannot do what was asked of it (raising the window where nothing stacks), and the
// desktop without a browser or launcher for an address (the program tells the user itself).
constexpr const char* kRoutinePrefixes[] = {"PulseAudioService:", "QStandardPaths:", "This plugin does not support",
                                            "Unable to detect a web browser", "Unable to detect a launcher"};

QtMessageHandler gPrevious = nullptr;

void logQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool named = context.category && std::strcmp(context.category, "default") != 0;
    const QString line = named ? QStringLiteral("Qt: %1: %2").arg(QLatin1String(context.category), text)
                               : QStringLiteral("Qt: %1").arg(text);
    Log::info(line.toStdString());
    if (isRoutineQtMessage(type, context.category, text)) return;
    // One message, one line on the terminal, whatever a name in it holds.
    const QString safe = QString::fromStdString(Log::escaped(text.toStdString()));
    if (gPrevious) {
        gPrevious(type, context, safe);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, safe)));
        std::fflush(stderr);
    }
}

}  // namespace

bool isRoutineQtMessage(QtMsgType type, const char* category, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg) return true;
    if (type != QtWarningMsg) return false;
    if (category) {
        for (const char* routine : kRoutineCategories) {
            const size_t n = std::strlen(routine);
            if (std::strncmp(category, routine, n) == 0 && (category[n] == '\0' || category[n] == '.')) return true;
        }
    }
    for (const char* prefix : kRoutinePrefixes)
        if (text.startsWith(QLatin1String(prefix))) return true;
    return false;
}

void installQtMessageLog() {
    const QtMessageHandler previous = qInstallMessageHandler(logQtMessage);
    if (previous != logQtMessage) gPrevious = previous;
}
