/*
 * Owns posix_spawn's file-action and attribute objects, initialising each in its constructor and
 * destroying it in its destructor.
 */
#pragma once

#include <spawn.h>

namespace vantrel {

// posix_spawn's file actions and attributes, destroyed with their scope.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    // Copying is deleted because a copy would destroy the same spawn object a second time.
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

}  // namespace vantrel
