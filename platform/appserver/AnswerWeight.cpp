#include "AnswerWeight.h"

namespace platform::appserver {

namespace {

// an array or object: its container in the document, and as a row of the table its list with the list's slot
constexpr qint64 ContainerCost = 320;
// a value: its entry in the document, and as a cell its QVariant with the header of a text's own block
constexpr qint64 ValueCost = 80;
// a byte of text: UTF-16 in the document and again in the table
constexpr qint64 TextByteCost = 4;

} // namespace

qint64 AnswerWeight(QByteArrayView json)
{
    qint64 containers = 0;
    qint64 values = 1;
    qint64 textBytes = 0;
    bool inText = false;
    bool escaped = false;
    for (const char c : json) {
        if (inText) {
            ++textBytes;
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inText = false;
            continue;
        }
        switch (c) {
        case '"':
            inText = true;
            break;
        case '[':
        case '{':
            ++containers;
            ++values;
            break;
        case ',':
        case ':':
            ++values;
            break;
        default:
            break;
        }
    }
    return containers * ContainerCost + values * ValueCost + textBytes * TextByteCost;
}

} // namespace platform::appserver
