// Which way text goes out: bytes into a file or a pipe, characters into a Windows console.
#include "cli/ConsoleText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

const std::string kText = "Коллекция писем/письмо №1.txt: ivan@example.com\n";

TEST(ConsoleText, AFileGetsTheBytesAsTheyAre) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(ravelin::cli::IsCharacterConsole(f));
    // Not valid UTF-8 either: a name the system gave as bytes goes out as them.
    const std::string odd = kText + "\xff\xd0\n";
    ASSERT_TRUE(ravelin::cli::WriteText(f, odd));
    std::rewind(f);
    std::string back(odd.size() + 1, '\0');
    back.resize(std::fread(back.data(), 1, back.size(), f));
    EXPECT_EQ(back, odd);
    std::fclose(f);
}

#ifdef _WIN32
// A console, read back from its screen: the letters arrive whatever
// the console's code page, which UTF-8 bytes written to it would not.
TEST(ConsoleText, AConsoleGetsTheCharacters) {
    auto openScreen = [] {
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    };
    // The console the test runs in, or one of its own when it has none.
    HANDLE screen = openScreen();
    if (screen == INVALID_HANDLE_VALUE && AllocConsole())
        screen = openScreen();
    // Wine makes a console only for a program started on a terminal.
    if (screen == INVALID_HANDLE_VALUE && std::getenv("RAVELIN_REQUIRE_CONSOLE"))
        FAIL() << "no console on a terminal";
    if (screen == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "no console can be made here";
    ASSERT_TRUE(SetConsoleOutputCP(866));
    std::FILE* f = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(screen), _O_WRONLY | _O_BINARY), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(ravelin::cli::IsCharacterConsole(f));

    CONSOLE_SCREEN_BUFFER_INFO before{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &before));
    ASSERT_TRUE(ravelin::cli::WriteText(f, kText));
    const std::wstring expected = L"Коллекция писем/письмо №1.txt: ivan@example.com";
    std::wstring shown(expected.size(), L'\0');
    DWORD read = 0;
    ASSERT_TRUE(ReadConsoleOutputCharacterW(screen, shown.data(), static_cast<DWORD>(shown.size()),
                                            before.dwCursorPosition, &read));
    shown.resize(read);
    EXPECT_TRUE(shown == expected);
    std::fclose(f);
}
#endif

} // namespace
