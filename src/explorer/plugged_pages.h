#pragma once
#include <functional>
#include <memory>

namespace kestrum {

class Overview;

// Pages that live outside the explorer library (the records pages) and plug into the
// content controller, which holds them for the explorer's life. They reach the rest of the
// explorer only through the `Overview` they are built on, never through each other.
class PluggedPages {
 public:
  virtual ~PluggedPages() = default;
};

// Builds a set of pages over the controller, once its layers exist.
using PluggedPagesFactory = std::function<std::unique_ptr<PluggedPages>(Overview& overview)>;

// The pages the host plugs into every explorer it builds.
struct ExplorerPages {
  PluggedPagesFactory records;
};

}  // namespace kestrum
