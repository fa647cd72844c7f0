// Loading the global managers from "mainData" at start-up (the five preloaded first, then the rest), checking that
// each global slot holds exactly one manager, and collecting a level's managers after it loads. Main thread.
#pragma once

#include <string>
#include <vector>

class AwakeFromLoadQueue;

// Loads, in preload order, the player settings, input, build settings, graphics settings and quality settings
// stored in the file. `error` is empty on success, else "Could..... not preload global game manager #%i   i=%i"
// (slot, position in the preload order); a slot whose manager is missing or of the wrong class is left empty.
void PreloadGlobalManagers(std::string& error, const std::string& path);
// Fills global slots 0-16 from the file, creating from code (with a console line) any manager the file lacks, then
// validates. `error` is empty on success, else "PlayerLoadGlobalManagers: %s\n" with every " Missing " or " Too many
// instances of " fragment. On success the instance-ID ranges move past the start-up range.
void PlayerLoadGlobalManagers(std::string& error, const std::string& path);
// Runs global callback list 4, then re-fills every slot from the loaded managers; global slots without exactly
// one manager add a fragment to `error`.
void ValidateGlobalManagers(std::string& error);

// After a level's objects are loaded: wakes the queue's managers (bucket 0, mode 3), then fills every slot with the
// loaded manager of exactly its class, creating a default one from code where there is none.
void CollectLevelGameManagers(AwakeFromLoadQueue& queue);
// The instance IDs of the context's managers that derive from LevelGameManager.
void CollectLevelGameManagerIDs(std::vector<int>& instanceIDs);
// Destroys those managers at once (their slots empty themselves); before a new level's managers are collected.
void DestroyLevelGameManagers();
