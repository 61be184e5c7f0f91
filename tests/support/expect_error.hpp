// Checks of a fatal error: the statement throws brevanto::Error with the
// given number and message text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "brevanto/brevanto.hpp"

// EXPECT_ERROR(statement, number, message): the whole message must match.
// EXPECT_ERROR_PREFIX(statement, number, prefix): the message must begin
// with `prefix`.
#define BREVANTO_EXPECT_ERROR_IMPL(statement, expected_number, text, whole) \
  do {                                                                      \
    bool thrown_ = false;                                                   \
    try {                                                                   \
      statement;                                                            \
    } catch (const ::brevanto::Error& error_) {                             \
      thrown_ = true;                                                       \
      EXPECT_EQ(error_.number(), (expected_number));                        \
      const std::string message_ = error_.what();                           \
      const std::string text_ = (text);                                     \
      if (whole) {                                                          \
        EXPECT_EQ(message_, text_);                                         \
      } else {                                                              \
        EXPECT_EQ(message_.substr(0, text_.size()), text_) << message_;     \
      }                                                                     \
    }                                                                       \
    EXPECT_TRUE(thrown_) << "no brevanto::Error from " #statement;          \
  } while (false)

// The statement runs once inside a try block. The check fails if it finishes without throwing,
// while an exception of another type is not caught here and leaves the macro. Number and text are
// both compared, so a mismatch in one does not hide the other. A comma in the statement outside
// parentheses would split it into two macro arguments.
#define EXPECT_ERROR(statement, number, message) \
  BREVANTO_EXPECT_ERROR_IMPL(statement, number, message, true)
// Only as many characters of the message as the prefix has are compared. A message shorter than
// the prefix fails, and an empty prefix matches every message.
#define EXPECT_ERROR_PREFIX(statement, number, prefix) \
  BREVANTO_EXPECT_ERROR_IMPL(statement, number, prefix, false)
