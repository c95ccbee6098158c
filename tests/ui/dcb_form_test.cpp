// The serial-port view on a pseudo-terminal as COM3: the caption and values each showing reads, the
// value labels' own names while nothing was read, and the boxes of a missing "phone.dat" and of a
// port the link holds open; its pictures.
#include "ui/link/dcb_form.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "database/registry_keys.h"
#include "dialog_support.h"
#include "link/dial_settings.h"
#include "link/termios_serial_port.h"
#include "pty_line.h"

namespace qb::ui {
namespace {

class DCBFormTest : public test::DialogFixture
{
protected:
    DCBFormTest()
    {
        registry.setRootKey(RootKey::LocalMachine);
        EXPECT_TRUE(registry.OpenKey(std::string(kProductKey), true));
        registry.WriteString("CommDevice3", line.device());
        registry.CloseKey();
    }
    QString value(const TDCBForm &form, const char *name) const
    {
        for (std::size_t i = 0; i < kPortViewFields; ++i)
            if (std::string_view(kPortViewNames[i]) == name)
                return form.valueLabel(i)->text();
        return "no such field";
    }

    qb::test::PtyLine line;
};

TEST_F(DCBFormTest, ShowsThePortOfThePhoneSettingsEachTimeItIsShown)
{
    ASSERT_TRUE(SavePhoneSettings(*dm, {3, 19200, "AT", "5550100", "ATZ"}));
    ASSERT_TRUE(line.set(B19200));
    TDCBForm form(*dm);
    EXPECT_EQ(form.Labels[0]->text(), "DCBlength");
    EXPECT_EQ(form.Labels[27]->text(), "wReserved1");
    EXPECT_EQ(form.Labels[56]->text(), "ReadIntervalTimeout");
    EXPECT_EQ(value(form, "BaudRate"), "Label30");
    EXPECT_EQ(value(form, "WriteTotalTimeoutConstant"), "Label66");

    showAndShoot(form, "dcb_form_com3");
    EXPECT_EQ(form.windowTitle(), "COM3");
    for (const auto &[name, expected] : {std::pair{"DCBlength", "28"},
                                         {"BaudRate", "19200"},
                                         {"ByteSize", "8"},
                                         {"Parity", "0"},
                                         {"StopBits", "0"}})
        EXPECT_EQ(value(form, name), expected) << name;
    form.hide();

    // Shown again, it reads the line anew.
    ASSERT_TRUE(line.set(B2400, [](termios &t) { t.c_cflag |= CSTOPB; }));
    form.show();
    EXPECT_EQ(value(form, "BaudRate"), "2400");
    EXPECT_EQ(value(form, "StopBits"), "2");
    EXPECT_TRUE(notifier.messages().empty());
    form.hide();

    // The link holds the port: the box, and no values of the earlier showing.
    int error = 0;
    const std::unique_ptr<TermiosSerialPort> held = TermiosSerialPort::open(line.device(), error);
    ASSERT_TRUE(held);
    form.show();
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages().at(0).rfind("Comm Initialisation Error (CreateFile): ", 0), 0u);
    EXPECT_EQ(value(form, "BaudRate"), "Label30");
    showAndShoot(form, "dcb_form_port_held");
}

TEST_F(DCBFormTest, WithoutPhoneSettingsOnlyTheBoxShows)
{
    TDCBForm form(*dm);
    form.show();
    EXPECT_EQ(messages(),
              std::vector<std::string>{"File Open Error: Unable to open phone.dat for reading."});
    EXPECT_EQ(form.windowTitle(), "Device Control Block");
    EXPECT_EQ(value(form, "BaudRate"), "Label30");
}

} // namespace
} // namespace qb::ui
