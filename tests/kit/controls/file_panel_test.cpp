#include <gtest/gtest.h>
TEST(FilePanel, Placeholder) {}
