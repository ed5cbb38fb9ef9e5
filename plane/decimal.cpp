// Exact decimal reading: the digits become one integer, the point and the
// exponent one power of ten.
#include "plane/decimal.h"

#include <cctype>
#include <cstdlib>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The exponent after e or E: an optional sign and digits; false when
// malformed, `tooLarge` when beyond the limit.
bool readExponent(const std::string& text, size_t at, long* exponent, bool* tooLarge)
{
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (at >= text.size())
        return false;
    long value = 0;
    for (; at < text.size(); ++at) {
        if (!isDigit(text[at]))
            return false;
        if (value <= DecimalExponentLimit)  // stops growing once beyond, never overflows
            value = value * 10 + (text[at] - '0');
    }
    *tooLarge = value > DecimalExponentLimit;
    *exponent = negative ? -value : value;
    return true;
}

}  // namespace

DecimalResult parseDecimal(const std::string& text, mpq_t value)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::string digits;
    long fractionDigits = 0;
    bool point = false;
    for (; at < text.size() && (isDigit(text[at]) || text[at] == '.'); ++at) {
        if (text[at] == '.') {
            if (point)
                return DecimalMalformed;
            point = true;
        } else {
            digits += text[at];
            fractionDigits += point ? 1 : 0;
        }
    }
    if (digits.empty())
        return DecimalMalformed;
    long exponent = 0;
    bool tooLarge = false;
    if (at < text.size()) {
        if ((text[at] != 'e' && text[at] != 'E') || !readExponent(text, at + 1, &exponent, &tooLarge))
            return DecimalMalformed;
    }
    if (tooLarge)
        return DecimalExponentTooLarge;
    // digits * 10^(exponent - fractionDigits), as an integer over a power of ten.
    const long scale = exponent - fractionDigits;
    mpz_t power;
    mpz_init(power);
    mpz_ui_pow_ui(power, 10, (unsigned long)std::labs(scale));
    mpq_t q;
    mpq_init(q);
    mpz_set_str(mpq_numref(q), digits.c_str(), 10);
    if (scale >= 0)
        mpz_mul(mpq_numref(q), mpq_numref(q), power);
    else
        mpz_set(mpq_denref(q), power);
    mpq_canonicalize(q);
    if (negative)
        mpq_neg(q, q);
    mpq_set(value, q);
    mpq_clear(q);
    mpz_clear(power);
    return DecimalOk;
}
