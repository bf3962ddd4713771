#pragma once
// Tests that configure plug-in instances in this process: the option values
// start from their defaults, and the last instance is released at the end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hook/hook.h"
#include "hook/hook_context.h"
#include "hook/options.h"
#include "support/arg_vector.h"

class HookTestFixture : public ::testing::Test {
  protected:
    void SetUp() override { gPluginOptions = PluginOptionValues(); }
    void TearDown() override {
        HookRelease(context_);
        gPluginOptions = PluginOptionValues();
    }

    // Configures a new instance with `options` (argv[0] is added), silencing
    // its configuration line, and releases the one before.
    HookContext* Configure(std::vector<std::string> options) {
        options.insert(options.begin(), "subburn");
        ArgVector args(std::move(options));
        testing::internal::CaptureStderr();
        void* ctx = nullptr;
        HookConfigure(&ctx, args.argc(), args.argv());
        testing::internal::GetCapturedStderr();
        HookRelease(context_);
        context_ = static_cast<HookContext*>(ctx);
        return context_;
    }

    HookContext* context_ = nullptr;
};
