#pragma once
// The seismometer's tests read its log, archive and mail with the shared data-log helpers.
#include "support/DataLogTestSupport.h"

namespace seismo {
using datalog::base64Decode;
using datalog::emlAttachment;
using datalog::fields;
using datalog::lines;
using datalog::readZip;
using datalog::useUtc;
using datalog::ZipEntry;
}  // namespace seismo
