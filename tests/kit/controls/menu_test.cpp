#include <gtest/gtest.h>
TEST(Menu, Placeholder) {}
