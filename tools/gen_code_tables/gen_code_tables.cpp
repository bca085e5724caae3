// Writes lib/csSystemBase_GB_Big_tables.cpp: the GB2312 <-> Big5 code tables.
//
// Each double-byte code is decoded with ICU's converter of its own set and mapped to the first of these that the other
// set's converter encodes (and decodes back to the same character):
//   1. an explicit traditional form (ExtraTraditional, GB2312 to Big5 only);
//   2. for Han characters, the simplified/traditional transliteration (Hans-Hant or Hant-Hans), then the other set's
//      own form of that character: the lowest code whose transliteration back gives the character (启 -> 啟);
//   3. the character itself;
//   4. the nearest punctuation form (NearestPunctuation);
//   5. its compatibility form (NFKC), ASCII widened to full width (﹐ -> ，).
// The ideographic space, unassigned and private-use codes get 0x2020, as does a character none of these place.
//
// Usage: gen_code_tables OUTPUT_FILE

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr unsigned NoCounterpart = 0x2020;

// The few places where the plain conversion is not what the tables hold.
// Ideographic space: both sets have it, but the tables give it no counterpart.
constexpr UChar32 IdeographicSpace = 0x3000;
// Simplified characters whose traditional form the transliteration leaves alone: (GB2312 form, Big5 form).
const std::map<UChar32, UChar32> ExtraTraditional = {
    {0x53F0, 0x81FA}, // 台 臺
};
// Punctuation that the two sets write differently, used when a set lacks the other's form: (GB2312 form, Big5 form).
const std::vector<std::pair<UChar32, UChar32>> NearestPunctuation = {
    {0x30FB, 0x2027}, // ・ ‧
    {0x30FB, 0x00B7}, // ・ ·
    {0x2015, 0x2014}, // ― —
    {0x2016, 0x2225}, // ‖ ∥
    {0x2236, 0xFF1A}, // ∶ ：
    {0x2264, 0x2266}, // ≤ ≦
    {0x2265, 0x2267}, // ≥ ≧
    {0xFFE3, 0x00AF}, // ￣ ¯
    {0xFF3B, 0x3014}, // ［ 〔
    {0xFF3D, 0x3015}, // ］ 〕
    {0x3016, 0x3010}, // 〖 【
    {0x3017, 0x3011}, // 〗 】
};

bool isHan(UChar32 c)
{
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(c, &status) == USCRIPT_HAN && U_SUCCESS(status);
}

std::optional<UChar32> single(const icu::UnicodeString &s)
{
    if (s.countChar32() != 1)
        return std::nullopt;
    return s.char32At(0);
}

struct Converter
{
    UConverter *cnv = nullptr;
    bool big5 = false;

    Converter(const char *name, bool isBig5)
        : big5(isBig5)
    {
        UErrorCode status = U_ZERO_ERROR;
        cnv = ucnv_open(name, &status);
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "cannot open converter %s: %s\n", name, u_errorName(status));
            std::exit(1);
        }
        ucnv_setFallback(cnv, false);
        ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    ~Converter() { ucnv_close(cnv); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // The one character a double-byte code stands for; none when unassigned or private use.
    std::optional<UChar32> decode(unsigned lead, unsigned trail) const
    {
        const char bytes[2] = {char(lead), char(trail)};
        UChar out[4];
        UErrorCode status = U_ZERO_ERROR;
        ucnv_resetToUnicode(cnv);
        const int32_t n = ucnv_toUChars(cnv, out, 4, bytes, 2, &status);
        if (U_FAILURE(status) || n <= 0)
            return std::nullopt;
        icu::UnicodeString s(out, n);
        if (s.countChar32() != 1)
            return std::nullopt;
        const UChar32 c = s.char32At(0);
        if ((c >= 0xE000 && c <= 0xF8FF) || c == 0xFFFD)
            return std::nullopt;
        return c;
    }

    // Whether a code lies inside this set's table.
    bool inTable(unsigned lead, unsigned trail) const
    {
        if (big5)
            return lead >= 0xA1 && lead <= 0xFE
                && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
        return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
    }

    // The double-byte code of a text that is one character in this set and back; none otherwise.
    std::optional<unsigned> encode(const icu::UnicodeString &text) const
    {
        char out[8];
        UErrorCode status = U_ZERO_ERROR;
        ucnv_resetFromUnicode(cnv);
        const int32_t n = ucnv_fromUChars(cnv, out, sizeof out, text.getBuffer(), text.length(), &status);
        if (U_FAILURE(status) || n != 2)
            return std::nullopt;
        const unsigned lead = (unsigned char)out[0];
        const unsigned trail = (unsigned char)out[1];
        if (!inTable(lead, trail) || decode(lead, trail) != single(text))
            return std::nullopt;
        return (lead << 8) | trail;
    }
};

std::unique_ptr<icu::Transliterator> transliterator(const char *id)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !t) {
        std::fprintf(stderr, "cannot create transliterator %s: %s\n", id, u_errorName(status));
        std::exit(1);
    }
    return t;
}

// Every double-byte code of a set, in code order.
std::vector<std::pair<unsigned, unsigned>> codesOf(bool big5)
{
    std::vector<std::pair<unsigned, unsigned>> codes;
    for (unsigned lead = 0xA1; lead <= (big5 ? 0xFEu : 0xF7u); ++lead) {
        if (big5)
            for (unsigned trail = 0x40; trail <= 0x7E; ++trail)
                codes.emplace_back(lead, trail);
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail)
            codes.emplace_back(lead, trail);
    }
    return codes;
}

// Maps the characters of one set to codes of the other.
class Mapper
{
public:
    // forward: the transliteration towards the target set's script; backward: the other way.
    Mapper(const Converter &target, const char *forward, const char *backward, std::map<UChar32, UChar32> extra,
        std::multimap<UChar32, UChar32> nearest)
        : m_target(target)
        , m_forward(transliterator(forward))
        , m_extra(std::move(extra))
        , m_nearest(std::move(nearest))
    {
        UErrorCode status = U_ZERO_ERROR;
        m_nfkc = icu::Normalizer2::getNFKCInstance(status);
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "no NFKC data: %s\n", u_errorName(status));
            std::exit(1);
        }
        // Which target character turns into a given source character: the transliteration picks variants that the
        // target set may lack (启 -> 啓, where Big5 has 啟), so the other direction finds the set's own form.
        const auto backwardTranslit = transliterator(backward);
        for (const auto &[lead, trail] : codesOf(target.big5)) {
            const auto c = target.decode(lead, trail);
            if (!c || !isHan(*c))
                continue;
            icu::UnicodeString s(*c);
            backwardTranslit->transliterate(s);
            if (const auto back = single(s); back && *back != *c)
                m_reverse.emplace(*back, *c); // the lowest code wins
        }
    }

    unsigned map(std::optional<UChar32> source) const
    {
        if (!source || *source == IdeographicSpace)
            return NoCounterpart;
        const UChar32 c = *source;
        std::vector<icu::UnicodeString> candidates;
        if (const auto it = m_extra.find(c); it != m_extra.end())
            candidates.emplace_back(it->second);
        // Only Han characters change script; the transliteration would also restyle quotes (“ -> 「).
        if (isHan(c)) {
            icu::UnicodeString converted(c);
            m_forward->transliterate(converted);
            candidates.push_back(converted);
            if (const auto it = m_reverse.find(c); it != m_reverse.end())
                candidates.emplace_back(it->second);
        }
        candidates.emplace_back(c);
        for (auto [it, end] = m_nearest.equal_range(c); it != end; ++it)
            candidates.emplace_back(it->second);
        UErrorCode status = U_ZERO_ERROR;
        if (const auto folded = single(m_nfkc->normalize(icu::UnicodeString(c), status)))
            candidates.emplace_back(*folded >= 0x21 && *folded <= 0x7E ? *folded + 0xFEE0 : *folded);
        for (const auto &candidate : candidates)
            if (const auto code = m_target.encode(candidate))
                return *code;
        return NoCounterpart;
    }

private:
    const Converter &m_target;
    std::unique_ptr<icu::Transliterator> m_forward;
    std::map<UChar32, UChar32> m_extra;
    std::multimap<UChar32, UChar32> m_nearest;
    std::map<UChar32, UChar32> m_reverse;
    const icu::Normalizer2 *m_nfkc = nullptr;
};

void writeTable(std::ofstream &out, const char *name, const std::vector<unsigned> &values)
{
    out << "const std::array<quint16, " << values.size() << "> " << name << " = {{\n";
    char buf[16];
    for (size_t i = 0; i < values.size(); ++i) {
        out << ((i % 12 == 0) ? "    " : " ");
        std::snprintf(buf, sizeof buf, "0x%04X,", values[i]);
        out << buf;
        if (i % 12 == 11 || i + 1 == values.size())
            out << '\n';
    }
    out << "}};\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FILE\n", argv[0]);
        return 2;
    }
    const Converter gb("GB2312", false);
    const Converter big5("Big5", true);

    std::multimap<UChar32, UChar32> toBig5Punctuation;
    std::multimap<UChar32, UChar32> toGbPunctuation;
    for (const auto &[gbForm, big5Form] : NearestPunctuation) {
        toBig5Punctuation.emplace(gbForm, big5Form);
        toGbPunctuation.emplace(big5Form, gbForm);
    }
    const Mapper toBig5(big5, "Hans-Hant", "Hant-Hans", ExtraTraditional, toBig5Punctuation);
    const Mapper toGb(gb, "Hant-Hans", "Hans-Hant", {}, toGbPunctuation);

    std::vector<unsigned> gbToBig5;
    for (const auto &[lead, trail] : codesOf(false))
        gbToBig5.push_back(toBig5.map(gb.decode(lead, trail)));
    std::vector<unsigned> big5ToGb;
    for (const auto &[lead, trail] : codesOf(true))
        big5ToGb.push_back(toGb.map(big5.decode(lead, trail)));

    std::ofstream out(argv[1], std::ios::binary);
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    out << "// Generated by tools/gen_code_tables from ICU's GB2312 and Big5 converters\n"
           "// and its simplified/traditional transliteration.\n"
           "// Do not edit by hand: run the tool again (target update_code_tables).\n\n"
           "#include \"lib/csSystemBase_GB_Big.h\"\n\n"
           "// clang-format off\n";
    writeTable(out, "GbToBig5Table", gbToBig5);
    out << '\n';
    writeTable(out, "Big5ToGbTable", big5ToGb);
    out << "// clang-format on\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }

    auto empties = [](const std::vector<unsigned> &v) {
        size_t n = 0;
        for (unsigned x : v)
            n += x == NoCounterpart;
        return n;
    };
    std::printf("GbToBig5Table: %zu entries, %zu without counterpart\n", gbToBig5.size(), empties(gbToBig5));
    std::printf("Big5ToGbTable: %zu entries, %zu without counterpart\n", big5ToGb.size(), empties(big5ToGb));
    return 0;
}
