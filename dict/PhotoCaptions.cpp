/*
 * Builds the captions a photo is shown with: the weighing it belongs to (the whole vehicle, or a
 * bogie or axle with its number), its camera by number with the site's name when one is set, and a
 * three-line thumbnail caption that joins both with the time taken.
 */
#include "PhotoCaptions.h"

#include "Photos.h"
#include "Weighing.h"

QString FixationName(int weighType, int weighNum) {
    switch (weighType) {
    case WEIGHING_VEHICLE:
        return QStringLiteral("полный вес");
    case WEIGHING_BOGIE:
        return QStringLiteral("тележка %1").arg(weighNum);
    case WEIGHING_AXLE:
        return QStringLiteral("ось %1").arg(weighNum);
    default:
        // the photo outlived its weighing (an entry whose weighings were replaced)
        return QStringLiteral("взвешивание не найдено");
    }
}

QString PhotoCameraName(const TPhoto& photo) {
    // A name of blanks alone counts as no name, so the camera is then shown by its number only.
    const QString name = photo.CameraName.trimmed();
    return name.isEmpty() ? QStringLiteral("камера %1").arg(photo.Camera)
                          : QStringLiteral("камера %1 «%2»").arg(photo.Camera).arg(name);
}

QString PhotoThumbCaption(const TPhoto& photo) {
    return FixationName(photo.WeighType, photo.WeighNum) + u'\n' + PhotoCameraName(photo) + u'\n' +
           photo.TakenAt.toString(QStringLiteral("HH:mm:ss"));
}
