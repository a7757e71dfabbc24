#pragma once
// CVerlunRZApp: the one application object and the start-up sequence that
// turns an empty process into the running operator program. Every part
// reaches the main frame through theApp.m_pMainFrame.
#include <filesystem>
#include <string>
#include <vector>

class CMainFrame;

class CVerlunRZApp {
 public:
  CVerlunRZApp() = default;

  // The start-up sequence; false ends the program before the event loop.
  // `arguments` are the command-line words after the program name.
  bool InitInstance(const std::vector<std::string>& arguments);
  // Builds the version text and shows the about box modally.
  void OnAppAbout();
  // The about box's version line.
  static std::string AboutText();
  // Deletes the main frame (after the event loop, or by a test).
  void DeleteMainFrame();

  CMainFrame* m_pMainFrame = nullptr;  // set once by InitInstance
  int m_nCmdShow = 3;                  // show command of the main window ("MainFrame"/"WinState")
  std::string m_strCmdLine;            // the command line after the program name
  // The board library to load instead of the one beside the program
  // (empty: the program's own). Tests set a missing one.
  std::filesystem::path m_boardLibraryPath;
};

extern CVerlunRZApp theApp;
