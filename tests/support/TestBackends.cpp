// Linked into every test of the kit's windows and media and of the program: sound players
// play through SDL's audio (on the dummy or disk driver the test's environment names). Each
// fixture chooses its display itself: the headless one, or SDL's on an X server.
#include <gtest/gtest.h>

#include "backends/Backends.h"

namespace {

class TestBackends : public ::testing::Environment {
public:
    void SetUp() override { BPrivate::UseSdlSoundOutput(); }
};

const ::testing::Environment* const gBackends =
    ::testing::AddGlobalTestEnvironment(new TestBackends);

} // namespace
