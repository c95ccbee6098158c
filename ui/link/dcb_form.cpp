// The serial-port view.
#include "ui/link/dcb_form.h"

#include <QLabel>
#include <QShowEvent>

#include "ui/dialog_parts.h"

namespace qb::ui {
namespace {

constexpr int kRowHeight = 16;
constexpr int kTop = 8;
constexpr int kFieldNameX = 8, kFieldValueX = 136;
constexpr int kTimeoutNameX = 248, kTimeoutValueX = 432;

// The label's number (1-based) and its place: the control block's names and values in two columns
// down the left, the time-outs' beside them at the top right.
struct LabelPlace
{
    std::size_t field;
    bool value;
};

// Index runs over Labels. With 28 fields and 5 time-outs, index 30 gives field 2 as a value, index
// 56 gives field 28 (the first time-out) as a name, and index 61 gives field 28 as a value.
LabelPlace placeOf(std::size_t index)
{
    if (index < 2 * kDeviceControlFields)
        return {index % kDeviceControlFields, index >= kDeviceControlFields};
    const std::size_t timeout = index - 2 * kDeviceControlFields;
    const std::size_t timeouts = kPortViewFields - kDeviceControlFields;
    return {kDeviceControlFields + timeout % timeouts, timeout >= timeouts};
}

QPoint positionOf(const LabelPlace &place)
{
    const bool timeout = place.field >= kDeviceControlFields;
    const int row = static_cast<int>(timeout ? place.field - kDeviceControlFields : place.field);
    const int x = timeout ? (place.value ? kTimeoutValueX : kTimeoutNameX)
                          : (place.value ? kFieldValueX : kFieldNameX);
    return {x, kTop + row * kRowHeight};
}

} // namespace

TDCBForm::TDCBForm(TQuillbarrowDataModule &dm, QWidget *owner)
    : QDialog(owner)
    , dm_(dm)
{
    setObjectName("DCBForm");
    setWindowTitle("Device Control Block");
    // Only the control block's rows set the height, since the time-outs sit beside them at the
    // top; 28 rows give 16 + 448 = 464.
    setFixedSize(520, kTop * 2 + static_cast<int>(kDeviceControlFields) * kRowHeight);
    for (std::size_t i = 0; i < Labels.size(); ++i) {
        const LabelPlace place = placeOf(i);
        const QString name = QString("Label%1").arg(i + 1);
        // Value labels start out showing their own object names, and name labels show the field's
        // name.
        const QString text = place.value ? name : QString(kPortViewNames[place.field]);
        Labels[i] = makeLabel(this, name.toUtf8().constData(), text, positionOf(place));
    }
}

QLabel *TDCBForm::valueLabel(std::size_t field) const
{
    if (field < kDeviceControlFields)
        return Labels[kDeviceControlFields + field];
    // The inverse of placeOf for values: time-out field 30 lands at 56 + 5 + 2 = 63, which is
    // Label64.
    return Labels[kDeviceControlFields * 2 + (kPortViewFields - kDeviceControlFields)
                  + (field - kDeviceControlFields)];
}

void TDCBForm::showValueCaptions()
{
    for (std::size_t field = 0; field < kPortViewFields; ++field) {
        QLabel *label = valueLabel(field);
        label->setText(label->objectName());
        // There is no layout, so each label is resized to its new text at its fixed place.
        label->adjustSize();
    }
}

void TDCBForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore from minimised; only the
    // program's own show re-reads the port.
    if (!event->spontaneous())
        FormActivate();
}

void TDCBForm::FormActivate()
{
    showValueCaptions();
    const std::optional<int> port = ReadViewedPort(dm_);
    // With no port, the labels keep their names and the caption is left as it was.
    if (!port)
        return;
    setWindowTitle(QString("COM%1").arg(*port));
    const std::optional<PortView> view = ReadPortView(dm_, *port);
    if (!view)
        return;
    // Runs to the view's size, so any value labels beyond it keep showing their names.
    for (std::size_t field = 0; field < view->size(); ++field) {
        QLabel *label = valueLabel(field);
        label->setText(QString::number((*view)[field]));
        label->adjustSize();
    }
}

} // namespace qb::ui
