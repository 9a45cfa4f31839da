/*
 * Joins the configured fixture folder and the name with a slash.
 */
#include "tests/support/FixtureAccess.h"

namespace sorvi::test {

std::string FileAccess(const std::string& nome) { return std::string(SORVI_FIXTURE_ACCESS) + "/" + nome; }

}  // namespace sorvi::test
