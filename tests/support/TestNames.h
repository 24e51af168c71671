#pragma once
// Readable, stable names for parameterised tests. Without a name generator ctest lists a case
// by its bytes (addresses that change from build to build), and `ctest -R NAME` cannot rerun it.
// Every INSTANTIATE_TEST_SUITE_P takes a generator, e.g.
//   INSTANTIATE_TEST_SUITE_P(Table, Foo, ::testing::Values(...), testsupport::nameFrom(&FooCase::name));
#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// `text` as a test name (gtest takes letters, digits and '_' only): letters and digits are kept,
// a minus sign before a number reads "minus", every other run of characters is one '_'.
// "tap-view #7" gives "tap_view_7", "-2.5" gives "minus2_5", "" gives "empty".
std::string testName(const std::string& text);

// A generator naming each case by one of its members (text).
template <class Case, class Field>
auto nameFrom(Field Case::*field) {
    return [field](const ::testing::TestParamInfo<Case>& info) { return testName(std::string(info.param.*field)); };
}

}  // namespace testsupport
