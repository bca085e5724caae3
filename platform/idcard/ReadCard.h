#pragma once

#include "platform/idcard/IdCardReader.h"
#include "platform/idcard/IdCardRecord.h"

namespace platform::idcard {

// One card read as the reader dialog makes it: Authenticate (on 0, close and reopen the port), then ReadBaseMsg,
// ReadBaseMsgW, ReadBaseInfos and GetSAMIDToStr in that order, and the record decoded. The photo, when the card has
// one, is then reader.photoPath(). Throws IdCardError when no card is ready or the record cannot be decoded.
IdCard readIdCard(IdCardReader &reader);

} // namespace platform::idcard
