// A stand-in for the vendor's reader library: one fixed card, the photo written into the working directory.
#include <cstdio>
#include <cstring>

namespace {

int port_open = 0;

void put(unsigned char *record, int offset, const char *text)
{
    std::memcpy(record + offset, text, std::strlen(text));
}

} // namespace

extern "C" {

int InitComm(int port)
{
    port_open = port == 1001;
    return port_open;
}

int Authenticate()
{
    return port_open ? 1 : 0;
}

int ReadBaseMsg(unsigned char *record, int *length)
{
    memset(record, ' ', 192);
    put(record, 0, "\xD5\xC5\xC8\xFD"); // name
    put(record, 31, "\xC4\xD0"); // sex
    put(record, 34, "\xBA\xBA"); // nation
    put(record, 44, "19900101");
    put(record, 53,
        "\xBA\xD3\xC4\xCF\xCA\xA1\xD6\xA3\xD6\xDD\xCA\xD0\xBD\xF0\xCB\xAE\xC7\xF8\xCE\xC4\xBB\xAF\xC2\xB7\x31\xBA\xC5");
    put(record, 124, "410105199001011234");
    put(record, 143, "\xD6\xA3\xD6\xDD\xCA\xD0\xB9\xAB\xB0\xB2\xBE\xD6\xBD\xF0\xCB\xAE\xB7\xD6\xBE\xD6");
    *length = 192;
    FILE *photo = fopen("photo.bmp", "wb");
    if (photo) {
        fputs("BM fake photo", photo);
        fclose(photo);
    }
    return 1;
}

int ReadBaseMsgW(unsigned char *record, int *length)
{
    memset(record, 0, 256);
    *length = 256;
    return 1;
}

int ReadBaseInfos(char *name, char *sex, char *nation, char *birth, char *number, char *address, char *issuer,
    char *validFrom, char *validUntil)
{
    // each buffer filled to its full width, then a terminator as some libraries write it
    char *buffers[9] = {name, sex, nation, birth, number, address, issuer, validFrom, validUntil};
    const int widths[9] = {31, 3, 10, 9, 19, 71, 31, 9, 9};
    for (int i = 0; i < 9; ++i) {
        memset(buffers[i], 'x', size_t(widths[i]));
        buffers[i][widths[i]] = '\0';
    }
    return 1;
}

#ifndef WITHOUT_SAMID
int GetSAMIDToStr(char *samId)
{
    memset(samId, '5', 36);
    samId[36] = '\0';
    return 1;
}
#endif

int CloseComm()
{
    port_open = 0;
    return 1;
}

} // extern "C"
