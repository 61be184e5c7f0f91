// Error numbers and message texts of every fatal stop, in one table.
#pragma once

namespace brevanto {

// Error numbers. The process exits with the bare number as its status.
enum ErrorNumber : int {
  kErrorAccessDenied = 9,    // file cannot be created or opened
  kErrorEndOfFile = 24,      // file ends before a read has all its values
  kErrorFileNotFound = 29,   // directory of the file does not exist
  kErrorWrite = 38,          // writing fails
  kErrorRead = 39,           // the file cannot be read
  kErrorNoMemory = 41,       // an allocation cannot be satisfied
  kErrorReadOnly = 47,       // first write to a file opened read-only
  kErrorSyntax = 59,         // a value is not a well-formed number
  kErrorConversion = 64,     // an integer value that does not convert
  kErrorCancelled = 69,      // the caller cancelled the computation
  kErrorInputRejected = 95,  // well-formed input that no step can handle
  kErrorConsoleWrite = 96,   // the console report cannot be written
  kErrorUndecided = 97,      // the reference search's volume not confirmed
  kErrorInternal = 99,       // a safeguard of a numerical kernel tripped
  kErrorSizeOverflow = 179,  // byte size of an allocation exceeds 32 bits
};

// Message templates. "%d" takes the unit number, "%s" the file's full path.
// Where the same fault arises without a file (a library call), the text is
// the template without its trailing kLocationSuffix.
inline constexpr const char* kLocationSuffix = ", unit %d, file %s";
inline constexpr const char* kMessageAccessDenied =
    "permission to access file denied, unit %d, file %s";
inline constexpr const char* kMessageNoReader =
    "FIFO without a reader, unit %d, file %s";
inline constexpr const char* kMessageEndOfFile =
    "end-of-file during read, unit %d, file %s";
inline constexpr const char* kMessageFileNotFound =
    "file not found, unit %d, file %s";
inline constexpr const char* kMessageWrite =
    "error during write, unit %d, file %s";
inline constexpr const char* kMessageRead =
    "error during read, unit %d, file %s";
inline constexpr const char* kMessageNoMemory = "insufficient virtual memory";
inline constexpr const char* kMessageReadOnly =
    "write to READONLY file, unit %d, file %s";
inline constexpr const char* kMessageSyntax =
    "list-directed I/O syntax error, unit %d, file %s";
inline constexpr const char* kMessageConversion =
    "input conversion error, unit %d, file %s";
inline constexpr const char* kMessageConsoleWrite =
    "error during write of the console report to standard output";
inline constexpr const char* kMessageCancelled = "cancelled";
inline constexpr const char* kMessageSizeOverflow =
    "Cannot allocate array - overflow on array size calculation.";

// Rejections of input that no step handles (kErrorInputRejected). "%v"
// takes the values named, in order; then "%d" the unit, "%s" the path.
inline constexpr const char* kMessageRejectDimension =
    "dimension %v is not positive, unit %d, file %s";
inline constexpr const char* kMessageRejectDimensionUnset =
    "dimension left unset by %v, unit %d, file %s";
inline constexpr const char* kMessageRejectCountNegative =
    "count %v of support %v is negative, unit %d, file %s";
inline constexpr const char* kMessageRejectCountZero =
    "count 0 of support %v leaves the support empty, unit %d, file %s";
inline constexpr const char* kMessageRejectCountUnset =
    "count of support %v left unset by %v, unit %d, file %s";
inline constexpr const char* kMessageRejectTotal =
    "sum of the counts %v does not fit in 32 bits, unit %d, file %s";
inline constexpr const char* kMessageRejectCoordinateUnset =
    "coordinate %v of point %v left unset by %v, unit %d, file %s";

// Rejections of a library call's arguments that a file cannot express
// (kErrorInputRejected); "%v" as above.
inline constexpr const char* kMessageRejectPointSize =
    "point %v of support %v has %v coordinates, not %v";
inline constexpr const char* kMessageRejectLiftingSupports =
    "lifting has %v supports, not %v";
inline constexpr const char* kMessageRejectLiftingSize =
    "lifting of support %v has %v values, not %v";
inline constexpr const char* kMessageRejectLiftingValue =
    "lifting value %v of support %v is not finite";
// Roots in C^n are counted for supports in N^n only.
inline constexpr const char* kMessageRejectNegativeExponent =
    "point %v of support %v has the negative exponent %v: roots in C^n have "
    "no count";
// A thread count argument out of range.
inline constexpr const char* kMessageRejectThreads =
    "threads %v is not a thread count (0 for all processors, or 1 to 1024)";

// The reference search against the exact homotopy search on the same
// lifting: "... the reference search gives A, the exact search B".
inline constexpr const char* kMessageUndecidedExact =
    "mixed volume not certain at these coordinates: the reference search "
    "gives ";

// Faults of a polynomial text (parse_system); the message of a ParseError is
// "line L, column C: " and one of these, "%v" as above. Syntax
// (kErrorSyntax):
inline constexpr const char* kMessagePolyCharacter = "unexpected character %v";
inline constexpr const char* kMessagePolyToken = "unexpected %v";
inline constexpr const char* kMessagePolyExpected = "expected %v, found %v";
inline constexpr const char* kMessagePolyMissingOperator =
    "missing operator before %v (a product needs '*')";
inline constexpr const char* kMessagePolyUnclosed =
    "'(' at line %v, column %v is not closed";
// Exponents beyond 32 bits (kErrorConversion):
inline constexpr const char* kMessagePolyExponentRange =
    "exponent %v out of the 32-bit range";
inline constexpr const char* kMessagePolyPowerRange =
    "power %v out of the 32-bit range";
// Well-formed texts that are no square Laurent system, or pass a limit
// (kErrorInputRejected):
inline constexpr const char* kMessagePolyNoEquation = "no equation";
inline constexpr const char* kMessagePolyNotSquare =
    "%v in %v: a system needs as many equations as variables";
inline constexpr const char* kMessagePolyZero =
    "equation %v is identically zero";
inline constexpr const char* kMessagePolyDivisionByZero = "division by zero";
inline constexpr const char* kMessagePolyDivisionByPolynomial =
    "division by a polynomial of %v terms (only a monomial divides)";
inline constexpr const char* kMessagePolyExponentNotConstant =
    "the exponent is not a constant";
inline constexpr const char* kMessagePolyExponentNotInteger =
    "the exponent %v is not an integer";
inline constexpr const char* kMessagePolyNegativePower =
    "negative power of a polynomial of %v terms (only a monomial has an "
    "inverse)";
inline constexpr const char* kMessagePolyUndeclared =
    "variable %v is not declared";
inline constexpr const char* kMessagePolyDeclaredTwice =
    "variable %v is declared twice";
inline constexpr const char* kMessagePolyImaginaryUnit =
    "I is the imaginary unit, not a variable";
inline constexpr const char* kMessagePolyTooManyTerms =
    "expansion too large: more than %v terms";
inline constexpr const char* kMessagePolyBudget =
    "expansion too large: more than %v term operations";
inline constexpr const char* kMessagePolyNesting = "nested more than %v deep";
inline constexpr const char* kMessagePolyDecimalExponent =
    "decimal exponent out of the range -%v .. %v";

// Severity tag that opens every diagnostic line: "severe (N): message".
inline constexpr const char* kSeverityTag = "severe";

}  // namespace brevanto
