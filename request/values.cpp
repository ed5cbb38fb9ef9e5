// Value checks: strict, so that a typo is refused rather than read as
// something else (strtol would take blanks, a plus sign or trailing junk).
#include "request/values.h"

#include <gmp.h>

#include "plane/decimal.h"
#include "request/request.h"

bool readWhole(const std::string& text, long low, long high, long* value)
{
    // At most one leading minus is skipped; a plus sign falls to the digit check below.
    size_t at = text.size() > 0 && text[0] == '-' ? 1 : 0;
    // This refuses "" and a lone "-". Twelve digits at most keep n far inside long long before the
    // range check.
    if (at == text.size() || text.size() - at > 12)
        return false;
    long long n = 0;
    for (; at < text.size(); ++at) {
        // Any non-digit, including blanks, a '+' or a second '-', refuses the whole text.
        if (text[at] < '0' || text[at] > '9')
            return false;
        n = n * 10 + (text[at] - '0');
    }
    if (text[0] == '-')
        n = -n;
    // The range check runs on the signed value, so "-0" passes wherever 0 lies in [low, high].
    if (n < low || n > high)
        return false;
    *value = (long)n;
    return true;
}

bool readSize(const std::string& text, int* width, int* height)
{
    // The text splits at the first x or X: "1920x1080" gives "1920" and "1080". "x1080" fails on
    // its empty left side, and "1x2x3" fails because "2x3" is not a whole number.
    const size_t x = text.find_first_of("xX");
    long w = 0, h = 0;
    if (x == std::string::npos || !readWhole(text.substr(0, x), 1, MaxImageSide, &w) || !readWhole(text.substr(x + 1), 1, MaxImageSide, &h))
        return false;
    *width = (int)w;
    *height = (int)h;
    return true;
}

bool readMode(const std::string& text, int* mode)
{
    // Names must match modeName exactly, so "C" or "SSE" is refused.
    for (int m : {ModeFpuC, ModeFpuAsm, ModeSse})
        if (text == modeName(m)) {
            *mode = m;
            return true;
        }
    return false;
}

bool readEngine(const std::string& text, int* engine)
{
    // Only "double" and "deep" are accepted: EngineAuto, named "auto", is not in the list, so it
    // is reached only by giving no engine.
    for (int e : {EngineDouble, EngineDeep})
        if (text == engineName(e)) {
            *engine = e;
            return true;
        }
    return false;
}

const char* valueFault(ValueKind kind, const std::string& text)
{
    long whole = 0;
    int w = 0, h = 0;
    switch (kind) {
    case ValueDecimal:
    case ValuePositiveDecimal: {
        // The rational is cleared before any return, and the sign is taken first, while `value`
        // still holds the number.
        mpq_t value;
        mpq_init(value);
        const DecimalResult read = parseDecimal(text, value);
        // Zero is not above 0, so "0" or "0e5" is refused as a positive decimal.
        const bool positive = read == DecimalOk && mpq_sgn(value) > 0;
        mpq_clear(value);
        if (read == DecimalExponentTooLarge)
            return "a decimal number whose exponent is at most 1000000 in size";
        if (read != DecimalOk)
            return kind == ValueDecimal ? "a decimal number, such as -0.75 or 1.5e-3"
                                        : "a decimal number above 0, such as 1.5 or 2e-10";
        return kind == ValuePositiveDecimal && !positive ? "a decimal number above 0, such as 1.5 or 2e-10"
                                                         : nullptr;
    }
    case ValueLimit:
        return readWhole(text, 1, MaxLimit, &whole) ? nullptr : "a whole number from 1 to 2147483647";
    case ValueSize:
        return readSize(text, &w, &h) ? nullptr : "WxH, two whole numbers from 1 to 1000000, such as 1920x1080";
    case ValueMode:
        // `w` only receives the parsed mode or engine here; only the bool result is used.
        return readMode(text, &w) ? nullptr : "c, x87 or sse";
    case ValueEngine:
        return readEngine(text, &w) ? nullptr : "double or deep";
    case ValueThreads:
        return readWhole(text, 1, MaxThreads, &whole) ? nullptr : "a whole number from 1 to 1024";
    case ValueRotation:
        return readWhole(text, -MaxLimit, MaxLimit, &whole) ? nullptr
                                                             : "a whole number from -2147483647 to 2147483647";
    }
    return nullptr;
}
