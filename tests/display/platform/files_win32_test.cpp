// Bitmaps that are no files on Windows, a device and a pipe: opening them never waits,
// and they give error 2.
#include <windows.h>
// windows.h names a function of its own LoadBitmap.
#undef LoadBitmap
#include <gtest/gtest.h>

#include <string>

#include "display/bitmap_loader.h"
#include "display/display_errors.h"
#include "display/images.h"
#include "tests/support/display_fixture.h"

namespace {

using SpecialFileTest = DisplayTest;

TEST_F(SpecialFileTest, ADeviceOrAPipeIsNoBitmap) {
  const std::string pipe =
      "\\\\.\\pipe\\zwickelspiel-test-" + std::to_string(GetCurrentProcessId());
  // A pipe whose server waits for a client that never writes.
  const HANDLE server =
      CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const ImageHandle image = CreateImage(2, 2);
  for (const std::string& name : {std::string("NUL"), std::string("CON"), pipe}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LoadBitmap(name, image), FileNotFound);
  }
  FreeImage(image);
  CloseHandle(server);
}

}  // namespace
