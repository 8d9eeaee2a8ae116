#include "records/error_report.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/pages.h"
#include "display/text.h"

void ReportError(int number) {
  const std::string label = "Fehler Nr.: ";
  // The number stands behind a sign position: a space, or a minus sign.
  std::string digits(1, number < 0 ? '-' : ' ');
  digits.append(std::to_string(std::llabs(static_cast<long long>(number))));
  std::string request = "Bitte senden Sie die Fehlernummer an \"";
  request.append(ContactAddress).append("\", danke...");
  // On the page the start screen covers the report; standard error keeps it for a player
  // who started the game from a terminal, or whose desktop keeps its programs' output.
  if (WindowIsOpen())
    std::fprintf(stderr, "%s%s\n%s\n", label.c_str(), digits.c_str(), request.c_str());
  PrintText(label, false);
  PrintText(digits, true);
  PrintText(request, true);
}
