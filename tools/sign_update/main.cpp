// sign_update: the vendor's tool for signing update files that Skelvan installs.
//
//   sign_update keygen SECRET_KEY_FILE      new key pair; the secret key goes into SECRET_KEY_FILE (mode 0600, never
//                                           overwritten), the public key is printed and written to SECRET_KEY_FILE.pub
//   sign_update sign SECRET_KEY_FILE FILE TARGET VERSION
//                                           writes FILE.manifest (target, version, size and SHA-256 of FILE) and
//                                           FILE.manifest.sig, the detached Ed25519 signature of the manifest
//   sign_update verify PUBLIC_KEY FILE      checks FILE.manifest.sig against the public key (base64, as keygen
//                                           prints it) and FILE against the manifest

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Prints the message on standard error after the tool's name and returns 1, so each command can
// return it directly as its exit status.
int fail(const std::string &what)
{
    std::cerr << "sign_update: " << what << '\n';
    return 1;
}

// A file that cannot be opened, or a read that fails hard, gives nothing. An empty file gives an
// empty vector, so callers must tell the two apart.
std::optional<Bytes> readFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return std::nullopt;
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return data;
}

// With replace false, O_EXCL makes the call fail whenever the name already exists; with replace
// true, an existing file is truncated. mode applies only when the file is created.
bool writeNew(const std::string &name, const void *data, size_t size, mode_t mode, bool replace)
{
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
    const int fd = ::open(name.c_str(), flags, mode);
    if (fd < 0)
        return false;
    const auto *p = static_cast<const unsigned char *>(data);
    // write may store fewer bytes than asked, so the pointer advances by each count until nothing
    // is left. A write interrupted by a signal is tried again.
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    // fsync runs before close, so success is reported only after the data is flushed; a failure of
    // either gives false.
    return ::fsync(fd) == 0 && ::close(fd) == 0;
}

std::string toBase64(const unsigned char *data, size_t size)
{
    // The encoded length includes a terminating NUL, so the text is cut back to the characters
    // before it: 32 bytes give 44 characters and 64 bytes give 88.
    std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Trailing blanks, such as keygen's newline, are cut first, and libsodium skips the listed blanks
// inside the text. The text must decode to exactly expected bytes: a 64-byte secret key given as a
// 32-byte public key overflows out and fails, and shorter text leaves length short.
std::optional<Bytes> fromBase64(std::string text, size_t expected)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    Bytes out(expected);
    size_t length = 0;
    if (sodium_base642bin(out.data(), out.size(), text.c_str(), text.size(), " \t\r\n", &length, nullptr,
            sodium_base64_VARIANT_ORIGINAL)
            != 0
        || length != expected)
        return std::nullopt;
    return out;
}

// The secret key is written first. The public key is written to the .pub file and printed only
// after that succeeds, so a refused key file leaves nothing new behind.
int keygen(const std::string &secretFile)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const std::string secret = toBase64(sk, sizeof sk) + '\n';
    sodium_memzero(sk, sizeof sk);
    // With replace false, an existing key file makes this fail, and errno names the reason in the
    // message.
    const bool written = writeNew(secretFile, secret.data(), secret.size(), 0600, false);
    if (!written)
        return fail(
            "cannot create " + secretFile + " (" + std::strerror(errno) + "); an existing key is never replaced");
    const std::string pub = toBase64(pk, sizeof pk);
    const std::string line = pub + '\n';
    if (!writeNew(secretFile + ".pub", line.data(), line.size(), 0644, true))
        return fail("cannot write " + secretFile + ".pub");
    std::cout << pub << '\n';
    return 0;
}

std::string toHex(const unsigned char *data, size_t size)
{
    // bin2hex also writes a NUL after the 2*size digits, hence the extra character and the resize:
    // a 32-byte hash gives 64 digits.
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), data, size);
    text.resize(size * 2);
    return text;
}

std::string sha256Hex(const Bytes &content)
{
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, content.data(), content.size());
    return toHex(hash, sizeof hash);
}

// A name the updater installs: no line break, no '=', no blanks around it.
bool isTargetName(const std::string &text)
{
    // A line break would end the target line early and add lines of its own to the signed
    // manifest.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))
        || std::isspace(static_cast<unsigned char>(text.back())))
        return false;
    for (char c : text)
        if (c == '\n' || c == '\r' || c == '=')
            return false;
    return true;
}

// "1", "1.4", "1.4.0": numbers of at most nine digits joined by dots.
bool isVersion(const std::string &text)
{
    // digits counts the current group. "1..2" fails at the second dot, "1." and "" fail at the
    // end, and "1.4.0" passes with three one-digit groups.
    size_t digits = 0;
    for (char c : text) {
        if (c == '.') {
            if (digits == 0)
                return false;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            if (++digits > 9)
                return false;
        } else {
            return false;
        }
    }
    return digits > 0;
}

std::string manifestName(const std::string &file)
{
    return file + ".manifest";
}

int sign(const std::string &secretFile, const std::string &file, const std::string &target, const std::string &version)
{
    // Both arguments are checked before the key file is read, so bad arguments never touch the
    // key.
    if (!isTargetName(target))
        return fail("not a program name: " + target);
    if (!isVersion(version))
        return fail("not a version (numbers joined by dots, such as 1.4.0): " + version);
    const auto secretText = readFile(secretFile);
    if (!secretText)
        return fail("cannot read " + secretFile);
    const auto sk = fromBase64(std::string(secretText->begin(), secretText->end()), crypto_sign_SECRETKEYBYTES);
    if (!sk)
        return fail(secretFile + " holds no secret key");
    const auto content = readFile(file);
    if (!content)
        return fail("cannot read " + file);
    // For example, "target=app\nversion=1.4.0\nsize=1024\nsha256=" followed by 64 hex digits and a
    // newline. The signature covers exactly these bytes, which verify checks as stored.
    const std::string manifest = "target=" + target + "\nversion=" + version
        + "\nsize=" + std::to_string(content->size()) + "\nsha256=" + sha256Hex(*content) + '\n';
    unsigned char sig[crypto_sign_BYTES];
    // A detached signature is always crypto_sign_BYTES long, so no length is asked for.
    crypto_sign_detached(
        sig, nullptr, reinterpret_cast<const unsigned char *>(manifest.data()), manifest.size(), sk->data());
    // The manifest is written before its signature, and both replace any earlier pair.
    if (!writeNew(manifestName(file), manifest.data(), manifest.size(), 0644, true))
        return fail("cannot write " + manifestName(file));
    if (!writeNew(manifestName(file) + ".sig", sig, sizeof sig, 0644, true))
        return fail("cannot write " + manifestName(file) + ".sig");
    return 0;
}

std::map<std::string, std::string> manifestValues(const Bytes &text)
{
    std::map<std::string, std::string> values;
    std::string line;
    // The loop runs one past the end so that a last line without a newline is still handled. A
    // trailing CR is cut, lines without '=' are skipped, and emplace keeps the first value of a
    // repeated key.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n') {
            line += char(text[i]);
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            values.emplace(line.substr(0, equals), line.substr(equals + 1));
        line.clear();
    }
    return values;
}

int verify(const std::string &publicKey, const std::string &file)
{
    const auto pk = fromBase64(publicKey, crypto_sign_PUBLICKEYBYTES);
    if (!pk)
        return fail("not a public key: " + publicKey);
    const auto content = readFile(file);
    const auto manifest = readFile(manifestName(file));
    const auto sig = readFile(manifestName(file) + ".sig");
    if (!content || !manifest || !sig)
        return fail("cannot read " + file + ", " + manifestName(file) + " or " + manifestName(file) + ".sig");
    // The size is checked first, because verification reads exactly crypto_sign_BYTES from the
    // signature; the manifest is trusted only after this passes.
    if (sig->size() != crypto_sign_BYTES
        || crypto_sign_verify_detached(sig->data(), manifest->data(), manifest->size(), pk->data()) != 0)
        return fail("signature does NOT match " + manifestName(file));
    auto values = manifestValues(*manifest);
    // A missing key reads as an empty string, which never equals a decimal size or 64 hex digits,
    // so a manifest without size or sha256 fails.
    if (values["size"] != std::to_string(content->size()) || values["sha256"] != sha256Hex(*content))
        return fail(file + " is NOT the file " + manifestName(file) + " describes");
    std::cout << "good signature: " << file << " is " << values["target"] << ' ' << values["version"] << '\n';
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // libsodium must start before any key, hash or base64 call. Exit status is 0 on success, 1 on
    // failure and 2 for wrong usage.
    if (sodium_init() < 0)
        return fail("libsodium cannot start");
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "keygen")
        return keygen(args[1]);
    if (args.size() == 5 && args[0] == "sign")
        return sign(args[1], args[2], args[3], args[4]);
    if (args.size() == 3 && args[0] == "verify")
        return verify(args[1], args[2]);
    std::cerr << "usage: sign_update keygen SECRET_KEY_FILE\n"
                 "       sign_update sign SECRET_KEY_FILE FILE TARGET VERSION\n"
                 "       sign_update verify PUBLIC_KEY FILE\n";
    return 2;
}
