#include "assets/data_files.hpp"

namespace assets {

void loadDataFiles(FileService& files, FontTable& font, WaveTable& wave) {
  files.readInto(kFontFileName, font.bytes);
  files.readInto(kWaveFileName, wave.bytes);
}

}  // namespace assets
