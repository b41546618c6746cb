// Linked into every test of the kit's windows and media and of the program: sound players
// play through SDL's audio (on the dummy or disk driver the test's environment names). Each
// fixture chooses its display itself: the headless one, or SDL's on an X server.
#include <cstdlib>

#include <gtest/gtest.h>

#include "backends/Backends.h"

namespace {

// ctest sets this too; a test binary run by hand must not read or rewrite the developer's own
// settings either. A test that wants settings sets it to 0 itself.
[[maybe_unused]] const bool gNoSettings = setenv("POUDRELLE_NO_SETTINGS", "1", 0) == 0;

class TestBackends : public ::testing::Environment {
public:
    void SetUp() override { BPrivate::UseSdlSoundOutput(); }
};

const ::testing::Environment* const gBackends =
    ::testing::AddGlobalTestEnvironment(new TestBackends);

} // namespace
