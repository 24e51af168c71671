/*
 * Gives each phase type its enumerator's name, and an empty name for any other value. Formats all
 * six fields of a phase into a multi-line, brace-enclosed block for logging.
 */
#include "MenuView/QXPhaseInfo.h"

#include "platform/foundation/Value.h"

std::string QXPhaseInfo::typeName(int type) {
    switch (type) {
    case kPhaseNormal: return "kPhaseNormal";
    case kPhasePreload: return "kPhasePreload";
    case kPhaseChangeItem: return "kPhaseChangeItem";
    }
    return "";
}

std::string QXPhaseInfo::description() const {
    return stringWithFormat("\n{\ntype=%s\nangle=%f\npiece=%d\nitem=%d\nduration=%f\ndirection=%d\n}\n",
                            typeName(type).c_str(), static_cast<double>(angle), piece, item,
                            static_cast<double>(duration), direction);
}
