// The help window: the program's help topics, local HTML files in the help
// folder beside the program, shown by topic number in a window of our own.
//
//   help/index.html          contents
//   help/howto.html          how to use help
//   help/topics/<n>.html     topic n (a page may hold anchors, "#cmd7")
//
// Topic 1, the general help context, is the contents topic 131.
#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace orvane {

void SetHelpDirectory(std::string directory);
const std::string& HelpDirectory();
// The path of a topic's page; empty when the topic has none.
std::string HelpTopicPath(int topic);

void ShowHelpTopic(int topic);                           // (qtui.h declares it too)
void ShowHelpAnchor(int topic, std::string_view anchor);
void ShowHelpContents();
void ShowHelpSearch();     // contents with the search field ready
void ShowHelpOnHelp();
void CloseHelpWindow();

// The window when it is open (tests), else null.
QWidget* HelpWindowIfOpen();
// The page shown now (file name and anchor), for tests.
std::string HelpPageShown();

}  // namespace orvane
