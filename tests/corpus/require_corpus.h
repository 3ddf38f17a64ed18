// The rule of every test on real maps: without Freedoom, zdbsp and glbsp
// the test fails when CI is "true" and is skipped elsewhere.
#ifndef VARNEK_TESTS_CORPUS_REQUIRE_CORPUS_H
#define VARNEK_TESTS_CORPUS_REQUIRE_CORPUS_H

#include <gtest/gtest.h>

#include <string>

#include "tests/corpus/corpus_files.h"

/// Ends the current test when the corpus is incomplete: a failure in CI, a
/// skip with the reason elsewhere.
#define VARNEK_REQUIRE_CORPUS()                                                           \
  do {                                                                                    \
    const std::string missing_ = ::varnek::corpus::missingCorpus();                       \
    if (!missing_.empty()) {                                                              \
      if (::varnek::corpus::inCi()) FAIL() << missing_ << " (required when CI=true)";     \
      GTEST_SKIP() << missing_ << "; install the Debian packages freedoom, zdbsp, glbsp"; \
    }                                                                                     \
  } while (false)

#endif
