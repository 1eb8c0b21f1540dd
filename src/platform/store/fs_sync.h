#pragma once
#include <filesystem>

namespace kestrum {

// Makes a file's creation, rename or removal in its folder durable.
bool sync_folder_of(const std::filesystem::path& file);

// Creates the folder (and its parents) readable by the owner only when it does not exist.
bool make_private_folder(const std::filesystem::path& dir);

}  // namespace kestrum
