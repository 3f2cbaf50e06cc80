// The program's boxes as the window uses them. (Interim: plain Qt boxes.)
#pragma once

#include <QString>

#include <exception>

namespace app {

int InformationMessage(const QString& text);
void ShowFailure(std::exception_ptr failure);

}  // namespace app
