/*
 * Checks that GetOSInfo throws before Run, and that afterwards its text starts with the kernel
 * name "Linux ".
 */
#include "nvx/lancfg/NvxLanCfg.h"

#include <gtest/gtest.h>

TEST(NvxLanCfg, GathersOnlyAfterRun) {
    EXPECT_THROW(nvx::lancfg::GetOSInfo(), std::runtime_error);
    nvx::lancfg::Run(2);
    EXPECT_EQ(nvx::lancfg::GetOSInfo().rfind("Linux ", 0), 0u);
}
