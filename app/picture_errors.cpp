/*
 * Builds the picture's two failure messages: the unknown-extension refusal and the numbered JPEG
 * error.
 */
#include "app/picture_errors.h"

namespace app {

EInvalidGraphic EInvalidGraphic::UnknownExtension(const QString& extension) {
  return EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
}

EJPEG::EJPEG(int messageNumber)
    : EInvalidGraphic(QStringLiteral("JPEG error #%1").arg(messageNumber)) {}

}  // namespace app
