// Decimal numbers as deep-zoom users share them, held exactly as GMP
// rationals, so that no digit of a centre is lost before an engine rounds it
// to the precision it needs.
#pragma once

#include <gmp.h>

#include <string>

// The largest exponent a number may carry (1e-1000000 is a radius far past
// any engine's reach; beyond it the exact value alone would fill memory).
constexpr long DecimalExponentLimit = 1000000;

enum DecimalResult { DecimalOk, DecimalMalformed, DecimalExponentTooLarge };

// Reads `text` as an optional sign, digits with at most one point among
// them (at least one digit), and an optional exponent: e or E, an optional
// sign, digits. Nothing else, not even blanks, so that a typo is not read as
// a number. `value` is written only on DecimalOk.
DecimalResult parseDecimal(const std::string& text, mpq_t value);
