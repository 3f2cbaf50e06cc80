// The picture's failures: a file that cannot be read as a picture.
#pragma once

#include <QString>

#include "platform/exceptions.h"

namespace app {

class EInvalidGraphic : public platform::Exception {
 public:
  using platform::Exception::Exception;
  // "Unknown picture file extension (.<ext>)"
  static EInvalidGraphic UnknownExtension(const QString& extension);
};

class EJPEG : public EInvalidGraphic {
 public:
  // "JPEG error #<messageNumber>"
  explicit EJPEG(int messageNumber);
};

}  // namespace app
