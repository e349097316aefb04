// All of the show's static areas in one value: the shared scalar state, the display adapter with
// its video memory and colour table, the work buffer, the staged palette, the two pictures, the
// data-file tables, the scroller's state and strip, and the dot grid's vertex lists. Nothing in it
// lives on the heap; a copy is a snapshot, and two shows can run side by side.
#pragma once

#include <cstdint>
#include <span>

#include "assets/data_files.hpp"
#include "assets/images.hpp"
#include "display/buffers.hpp"
#include "display/vga.hpp"
#include "state/scroller_state.hpp"
#include "state/show_state.hpp"
#include "state/vertex_list.hpp"

namespace machine {

struct Machine {
  state::ShowState ShowState{};
  display::Vga vga{};
  display::Area64k WorkBuffer{};
  display::PaletteBuffer PaletteBuffer{};
  // A copy of the embedded bytes: the first picture scene changes it for the rest of the run.
  display::StoredPicture CloudPicture = assets::kCloudPictureBytes;
  std::span<const std::uint8_t, display::kPictureBytes> LogoImage{assets::kLogoImageBytes};
  assets::FontTable FontTable{};
  assets::WaveTable WaveTable{};
  state::ScrollerState ScrollerState{};
  state::ScrollStrip ScrollStrip{};
  state::VertexList GridVertices{};
  state::VertexList RotatedVerticesA{};
  state::VertexList RotatedVerticesB{};

  const state::VertexList& vertexList(state::VertexListId id) const {
    switch (id) {
      case state::VertexListId::rotatedVerticesA:
        return RotatedVerticesA;
      case state::VertexListId::rotatedVerticesB:
        return RotatedVerticesB;
      default:
        return GridVertices;
    }
  }
};

static_assert(sizeof(display::StoredPicture) == 64000);
static_assert(sizeof(assets::FontTable) == 4096 && sizeof(assets::WaveTable) == 642);
static_assert(sizeof(display::PaletteBuffer) == 768);

}  // namespace machine
