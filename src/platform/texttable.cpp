// The numbered texts of the program, in number order.
//
// Every message, label, status line and list entry the user can see lives
// here under its number; code asks for it with LoadText (texts.h). Keeping
// them in one table lets the wording be checked and changed in one place,
// and keeps the numbers that the help topics and tests refer to stable.
//
// Rules for entries:
//   - Keep the table sorted by number with no number twice (checked at
//     compile time below).
//   - A text may be split into consecutive numbers, every piece but the last
//     starting with "!"; LoadText joins them. Long texts that are not split
//     are kept whole.
//   - Placeholders ("%s", "%Fs", "%d", "%u", "%%") are filled in by the
//     caller; message boxes add the final "." and the help sentence (310)
//     themselves, so texts do not carry them unless the wording needs it.
#include "platform/texts.h"

#include <cstddef>
#include <iterator>

namespace orvane {
namespace {

constexpr TextEntry kTexts[] = {
    {300,
     "Warning: Orvane will not operate properly with the Control Panel \"Exclusive in "
     "Foreground\" option selected"},
    {301, "Dropped files are not accepted while the Drop dialog box is active"},
    {302, "Delete CheckOut directory %s and program group \"%s\"?  Please press F1 for help."},
    {303, "Insufficient memory to drop file(s)."},
    {304, "To create self-extracting archives use the \"Make .EXE\" file menu entry"},
    {305, "Invalid fileid: %s"},
    {306, "%s is a directory"},
    {307, "Could not open %Fs.  It does not appear to be a valid archive"},
    {308, "List Box Full"},
    {309, "please"},
    {310, "  Please press F1 for help."},
    {311, "Orvane"},
    {312, "Could not change to %s - closing %s"},
    {313, "Cannot start Orvane!  qv or the help folder not found in same directory as orvanent"},
    {314, "File %s not found"},
    {315, "File %s not found in your path"},
    {316,
     "Incomplete fileid.  If either a drive letter or a subdirectory is specified then both "
     "must be specified"},
    {318, "%s not installed in Options/Program Locations dialog box"},
    {321, "File %s has been changed - delete this file?"},
    {322,
     "File %s has been changed - update archive?\n\r"
     "Please press F1 for help."},
    {323, "Delete %s?\n\rPlease press F1 for help."},
    {324, "File dropped: %s"},
    {325, "Files dropped: %d"},
    {326, "Cannot create or add to ARC, TAR, gzip, or compressed files"},
    {333, "Create \"Orvane\" program group and icons?"},
    {334, "Out of memory"},
    {335, "File does not appear to be a valid ARJ archive"},
    {336, "View Last Output"},
    {337,
     "Text truncated at first binary zero. Double click on this file in the main listbox to "
     "view the file with the associated program."},
    {338, "Selected text successfully copied to clipboard"},
    {339, "Error opening file for viewing"},
    {340, "Not enough memory to hold file for viewing"},
    {341, "Error reading file for viewing"},
    {342, "View: "},
    {343,
     "The disk file %s already exists.\r\n"
     "Should Orvane overwrite it so that\r\n"
     "the file in the archive can be viewed?"},
    {344, "Orvane does not work with the old LHARC program, it requires the newer LHA program"},
    {345, "in drop-down list"},
    {347, "Orvane requires a more recent version of NAVW"},
    {348, "Filename must be %s.  Drive and directory are optional"},
    {349, "Are you sure you want to delete the entire archive %s?"},
    {352, "Open Archive"},
    {353, "New Archive"},
    {354, "Cannot create new ARC, TAR, gzip, or compressed files"},
    {358, "Could not create temp directory"},
    {359, "Error building BAT file"},
    {360, "DOS commands"},
    {362, "IO Error"},
    {363, "File does not appear to be a self-extracting archive"},
    {364, "Invalid directory name: %s"},
    {366, "Bad file name or file specification"},
    {367, "Error in ZIP file"},
    {368, "No files found for specified action"},
    {369, "File not found"},
    {370, "Disk full"},
    {371, "ZIP file is read-only and can not be modified"},
    {372, "Bad or illegal parameters specified"},
    {373, "Too many files"},
    {374, "Warning error (such as failed CRC check)"},
    {375, "Unexpected EOF in ZIP file"},
    {376, "CRC error, insufficient disk space, or files already exists"},
    {377, "Fatal error.  Process terminated without transactions"},
    {378, "Failed to write temporary files in the archive"},
    {379, "Warning: e.g. file not found, negative answer to prompt"},
    {380, "Fatal error."},
    {381, "CRC error (header or file CRC error)"},
    {382, "ARJ-SECURITY error or attempt to update an ARJ-SECURED archive"},
    {383, "Disk full or write error"},
    {384, "Cannot open archive or file"},
    {385, "Simple user error (bad parameters)"},
    {386, "Unknown error %d"},
    {387, "Error %u:\r\n%s"},
    {388, "Unrecognized error"},
    {391, "Icon maximum is 50"},
    {392, "No directory specified"},
    {393, "Windows error %d running \"%s\"."},
    {395, "DOS command too long"},
    {396, "Orvane running %s"},
    {397, "the %s command"},
    {398, "A serious system error occurred while running %s"},
    {399, "Error opening output fileid"},
    {401, "Aborting operation - Orvane requires ARJ version 2.3 or later"},
    {402, "Could not create temp files in %s.  Use QVTMP= to specify a different directory"},
    {404, "ARC extraction"},
    {405, "Could not change to %s"},
    {406, "Error extracting"},
    {407, "Bad header"},
    {408, "Cannot read file or unexpected end of file"},
    {409, "Header CRC error"},
    {410,
     "Cannot open file: it does not appear to be a valid archive.  If this file is part of a "
     "ZIP format backup set, insert the last disk of the backup set and try again"},
    {411,
     "This is the first disk in a backup set.  Insert the last disk of the backup set "
     "(required by PKUNZIP) and try again"},
    {412,
     "This ZIP contains files archived with PKZIP 2.0.  PKUNZIP 2.0 is needed to extract "
     "files from this archive"},
    {413, "ZIP Central Directory spans disks - run PKUNZIP from command line"},
    {414, "Could not open file"},
    {416, "Invalid archive directory.  Running PKZIPFIX may correct this problem"},
    {417,
     "Invalid CheckOut directory.  Cannot specify current directory, temp directory, Windows "
     "directory, or root directory"},
    {418, "PKZIP disk spanning will replace all files in %s.  Continue?"},
    {420, "DOS 3.2 or later needed to span disks"},
    {423, "Name"},
    {424, "Date"},
    {425, "Time"},
    {426, "Size"},
    {427, "Path"},
    {428, "Ratio"},
    {429, "Packed"},
    {430, "Choose \"New\" to create or \"Open\" to open an archive"},
    {434, "&Associated Program"},
    {435, "None (Prompt When Necessary)"},
    {437, "Could not create directory %s"},
    {438, "Add With Password"},
    {439, "No fileid specified"},
    {440,
     "CheckOut group \"%s\" cannot be deleted now.  You must close Orvane before closing "
     "Windows to delete the CheckOut group.\r\n\r\n"
     "Continue closing Windows?"},
    {441, "Error getting attributes of file %s - probable cause: file no longer exists"},
    {442,
     "The red light on the right of the Orvane status line is on when Orvane is busy (for "
     "example, while busy archiving files).  The green light is on when Orvane is not busy."},
    {443, "Creating CheckOut group ..."},
    {444, "PKZIP does not allow the use of disk spanning with the Update and Freshen options."},
    {445, "Spaces are not allowed in passwords when working with ARJ files"},
    {446,
     "I/O error for file %s.  Possible causes include disk full and a read-only or locked disk"},
    {452,
     "When working with %s files the \"%s\" operation requires the %s external program.  This "
     "program is not installed or improperly installed"},
    {456, "No files in archive match the specified files"},
    {457, "File added to archive without directory path information.  Please press F1 for help."},
    {458, "Characters with ASCII values 128 or higher are not allowed in passwords"},
    {459, "Could not delete %s"},
    {460,
     "Multiple files were dropped, and one or more is an archive.  Should all dropped files "
     "be added?"},
    {461, "Adding file: %s"},
    {462, "Adding %d files"},
    {463, "Cannot open %s.  File does not exist.  Create new file?   Please press F1 for help."},
    {464,
     "Cannot create %s.  File already exists.  Open existing file?  Please press F1 for help."},
    {466, "No programs, documents, or special files; no icons created"},
    {467, "Due to Windows limitations some selected filenames may be ignored"},
    {468, "&Always On Top\tCtrl+Y"},
    {470,
     "For hints on using Orvane with Norton Desktop see the section titled \"Norton Desktop "
     "for Windows\" in the Details section of the online help or press the F1 key now."},
    {471,
     "For information on opening ZIP files by double clicking in Central Point Desktop File "
     "Manager windows see the section titled \"Hints and Tips\" in the online help."},
    {473,
     "Could not create directory %s\n\r"
     "A file with same name already exists"},
    {475, "Default Assocation must be specified"},
    {476, "%s does not appear to be an MS-DOS executable"},
    {477, "Orvane is waiting for %s to finish."},
    {478, "&Activate %s"},
    {480,
     "Uninstall complete.\n\n"
     "Because it is running, the file %s must be deleted manually."},
    {481, "Cannot uninstall - file %s is in use by another process."},
    {482, "Orvane is already running.  It must be closed before uninstalling."},
    {483,
     "The \"Uninstall Orvane\" procedure will:\n\n"
     "* Remove Orvane 5.6 files from the %s directory\n"
     "* Remove the Orvane program group\n"
     "* Remove Orvane INI entries/files\n\n"
     "Do you want to continue?"},
    {490,
     "The Install feature cannot be used to install Orvane.  Please see the README.TXT file "
     "for installation instructions"},
    {491, "Orvane will extract all files to a temporary directory and run the %s program"},
    {493,
     "Uninstall feature is disabled.  Orvane's uninstall feature currently requires Windows "
     "3.1 or Windows for Workgroups."},
    {496, "When %s completes press the OK button to return to Orvane."},
    {497,
     "%s is still running and must be closed before uninstalling.  Press OK to continue "
     "waiting or Cancel to stop waiting.  If you Cancel you will not be able to uninstall."},
    {498, "Extracting to temporary directory %s"},
    {500, "Could not create directory"},
    {501, "Could not make specified directory the current working directory"},
    {502, "Invalid archive directory"},
    {503, "Unknown archive format.  Please use extension (e.g. .ZIP)"},
    {504, "Information"},
    {505, "%s %%s &to:"},
    {506, "Filenames are the same"},
    {507,
     "Invalid file name.  File name cannot include directory or drive information or a file "
     "type"},
    {509, "No filename specified"},
    {512, "ARC (or compatible)"},
    {515, "Temp directory must contain a fully qualified path (including a drive and directory)"},
    {516, "Could not create temporary file in temp directory"},
    {519,
     "File %s is in use by another process.\n\r"
     "Cannot delete directory %s"},
    {520, "bad date"},
    {521, "Error copying file"},
    {523, "Move"},
    {525, " bytes"},
    {526, "KB"},
    {527, "Rename failed"},
    {528,
     "Existing Orvane window is busy or has an active dialog box.  Do you want to start "
     "another Orvane session?"},
    {529, "Filename of archive is not complete.  Be sure to specify a valid filename"},
    {530, "Current Directory: %s"},
    {531, "\"Install From\" directory is %s"},
    {532, "Cannot make self-extracting file out of archive that spans disks"},
    {533,
     "You are about to uninstall Orvane.\n\n"
     "In order to run Orvane again, you will have to re-install the program.\n\n"
     "Are you sure you want to continue?"},
    {534,
     "\n\nDirectory %s contains files that are not part of the Orvane 5.6 distribution "
     "package and were therefore not deleted."},
    {535, "Uninstall of Orvane canceled"},
    {536,
     "You cannot exit Orvane because a dialog box is active.\n"
     "Switch to Orvane first and close the dialog box."},
    {537, "M&ail Archive...\tCtrl+M"},
    {538, "Copying ..."},
    {539, "Moving ..."},
    {540, "Mailing ..."},
    {543, "Files in directory %s were not deleted"},
    {544,
     "Directory %s already exists.  If you continue all files in this directory will be "
     "deleted."},
    {545, "Group %s already exists.  If you continue all icons in this group will be deleted."},
    {546, "Do you want to continue?"},
    {548,
     "\"File not found\" error running \"%s\".  Probable causes include: file was moved, file "
     "was deleted, or a required DLL or other component is missing."},
    {550, "%s no longer exists ... closing archive"},
    {552,
     "At the time Orvane was released %s did not support automatic scanning.  Continue anyway?"},
    {553, "Note:  the bottom two options are currently not supported in Orvane for Windows/NT."},
    {556, "This dialog box does not support UNC names in this operating environment"},
    {557,
     "Cannot add files - current directory does not match directory in dialog box - check for "
     "conflict with COMMDLG.DLL extension utilities"},
    {558, "Could not start required thread"},
    {559, "Problem creating process"},
    {560, "Orvane internal error in file %s line %d"},
    {566, "Add"},
    {567, "Freshen"},
    {568, "Update"},
    {569, "&Add"},
    {570, "Fr&eshen"},
    {571, "&Move"},
    {572, "U&pdate"},
    {573, "Normal"},
    {574, "Size"},
    {575, "Speed"},
    {576, "(removable media only)"},
    {577, "Auto"},
    {578, "Maximum (slowest)"},
    {580, "Fast"},
    {581, "Super Fast"},
    {582, "None"},
    {583, "No Spanning"},
    {584, "Span: no format or erase"},
    {585, "Span: wipe disk (erase files)"},
    {586, "Span: quick format (hi density)"},
    {587, "Span: full format (hi density)"},
    {588, "Span: quick format (low density)"},
    {589, "Span: full format (low density)"},
    {590, "(not available)"},
    {598, "I/O error on header"},
    {599, "Invalid header"},
    {600, "Cannot process an ARC containing subdirectories"},
    {601,
     "Unknown archive type.  Please use New or Open buttons, set a default archive type in "
     "the Configuration dialog box, or use a standard extension (e.g. \".zip\")"},
    {603,
     "Quote character not allowed in Add dialog box.  Use the drag and drop interface to add "
     "filenames that include spaces"},
    {604,
     "zip, lzh, arj, arc, tar|*.zip;*.lzh;*.arj;*.arc;*.tar|zip, lzh, a*, exe, com|"
     "*.zip;*.lzh;*.a*;*.exe;*.com|all files (*.*)|*|"},
    {605,
     "Cannot Install: SETUP or INSTALL program filename contains directory information.  Use "
     "Actions/CheckOut instead"},
    {606, "Select All\tCtrl+#"},
    {607, "Deselect All\tCtrl+^"},
    {608,
     "This archive contains files with long filenames, but the self-extracting executable "
     "will not properly support long filenames."},
    {609, "Self-extracting archive %s created"},
    {610,
     "Archive name shortened to \"%s\" to work with an external utility that does not support "
     "long names"},
    {611, " but is required for password protection"},
    {612, " but is required for disk spanning"},
    {613,
     "Caution: your specified \"Multiple Disk Spanning\" option will remove all files on "
     "target drive."},
    {614, "Unknown"},
    {615,
     "Compressed file contains one file:\n\n"
     "%s\n\nShould Orvane decompress it to a temporary directory and open it?"},
    {616,
     "Either this file is corrupted or you need a newer version of libmspack to handle this "
     "file"},
    {617, "TAR file not successfully decompressed and opened"},
    {618, "Unknown gzip compression method"},
    {619, "Cannot open encrypted gzip file"},
    {620, "Cannot open multi-part gzip file"},
    {621, "Cannot open gzip file with reserved bytes"},
    {622,
     "Cannot open file: even though it ends with an underscore this file does not appear to "
     "be a Microsoft Compress format file"},
    {623,
     "all archives|*.zip;*.lzh;*.arj;*.arc;*.tar;*.gz;*.tgz;*.z;*_|archives, exe, com|"
     "*.zip;*.lzh;*.arj;*.arc;*.tar;*.gz;*.tgz;*.z;*_;*.exe;*.com|zip files (*.zip)|*.zip|"
     "arj files (*.arj)|*.arj|"},
    {624, "Express Setup in progress"},
    {651,
     "The archive %s is damaged: the member header at offset %s cannot be read.  The list shows the %s "
     "members before it"},
    {652,
     "The archive %s is cut short: it ends inside the data of member %s.  The list shows the members up "
     "to that one"},
    {653,
     "The archive %s is cut short: it ends inside the member header at offset %s.  The list shows the %s "
     "members before it"},
    {654,
     "The archive %s is damaged: its members overlap one another or the central directory, the mark of a "
     "zip bomb.  It is not opened"},
    {660,
     "The name %s holds a double quote (\") or a line break, which cannot be given to the %s program on its "
     "command line"},
    {661,
     "The member %s has a blank in its name or begins with \"-\", so an ARC program cannot be told to "
     "extract it alone.  Extract the whole archive instead"},
    {662,
     "The member %s would be written outside the target directory (its name is absolute or holds \"..\"), "
     "so the %s program is not run"},
    {663, "The member %s has a line break in its name, which a list file for the %s program cannot hold"},
    {680, "Double quotes are not allowed in passwords given to external programs"},
    {681, "%s is still running.  Stop it?"},
    {1003,
     "Drive %c: contains %ldK of free disk space.\n"
     "Setup requires a minimum of %ldK.\n"
     "Please select another drive."},
    {1004,
     "The %s directory cannot be created.\n"
     "Enter another directory or try another drive."},
    {1005,
     "Setup has not completed installing the software.\n"
     "Are you sure you want to cancel?"},
    {1006,
     "The software has not been successfully installed.\n"
     "You must run Setup again before using the software."},
    {1013,
     "Cannot find required file %s.  Please verify that the file exists on the installation "
     "disk."},
    {1016,
     "\"Install To\" directory must be different than \"Install From\" directory.  Please "
     "specify a different directory."},
    {1017, "Cannot open %s"},
    {1018, "Cannot open %s for writing"},
    {1019, "Error writing to %s"},
    {1021, "Orvane Setup"},
    {1022, "Another version of Orvane is running.  Please close it and re-run SETUP"},
    {1023, "Date/time stamp on the file %s does not match the date/time stamp on SETUP.EXE."},
};

constexpr bool SortedAndUnique() {
    for (std::size_t i = 1; i < std::size(kTexts); ++i)
        if (kTexts[i - 1].number >= kTexts[i].number) return false;
    return true;
}
static_assert(SortedAndUnique(), "texts must be in increasing number order, each number once");

}  // namespace

std::span<const TextEntry> TextTable() { return kTexts; }

}  // namespace orvane
