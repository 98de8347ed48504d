#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The program's own artwork, painted in code: no image files to license or ship.
namespace soltara {

/// The picture on the "Main" page: the laser module with its blue, green and red beams.
QPixmap drawModulePicture(QSize size);

/// The window icon: three beams leaving a small module.
QIcon drawAppIcon();

}  // namespace soltara
