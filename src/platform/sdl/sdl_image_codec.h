#pragma once

namespace fh {

// Lets DecodeImage read the formats SDL_image knows besides PNG (opened when first needed).
void UseSdlImageForOtherFormats();

}  // namespace fh
