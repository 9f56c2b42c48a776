#pragma once
// Printing worksheets through Qt: each sheet's page set-up (paper,
// orientation, margins, fit to pages, title rows repeated) laid onto a
// QPrinter as the spreadsheet model paginates it, the pages drawn.

#include <filesystem>
#include <ostream>
#include <vector>

#include "xl/xl.h"

class QPainter;
class QPrinter;
class QWidget;

namespace host {

// The sheet's print layout as this host prints it: its columns count in
// digits of the sheet's standard font as they come out on paper, so that
// a column fitted to its figures prints them whole.
xl::PrintLayout paper_layout(xl::Worksheet& sheet);

// One page of a sheet's print layout, drawn from the painter's origin at
// its device's resolution: each cell's displayed text in its font, fill,
// borders, alignment and wrapping, merges drawn whole.
void draw_page(QPainter& p, xl::Worksheet& sheet, const xl::PrintLayout& layout, std::size_t page);

// Lays the sheets out on the printer and draws them as one job; returns the
// page count.
int render_worksheets(const std::vector<xl::Worksheet*>& sheets, QPrinter& printer);
int render_worksheet(xl::Worksheet& sheet, QPrinter& printer);

// The print dialog (or the preview) and the print of the sheets as one job.
void print_worksheets(const std::vector<xl::Worksheet*>& sheets, bool preview, QWidget* parent);
void print_worksheet(xl::Worksheet& sheet, bool preview, QWidget* parent);

// The sheet as a PDF file (batch runs and tests); returns the page count.
int print_to_pdf(xl::Worksheet& sheet, const std::filesystem::path& file);

// The sheets as one job on the system's default printer, without a dialog
// (a program's PrintOut does not ask); xl::Error when no printer is set up.
void print_to_default_printer(const std::vector<xl::Worksheet*>& sheets);

// The window's printer for the add-ins: jobs go to the default printer,
// previews are shown over the window.
class WindowPrinter final : public xl::Printer {
public:
    explicit WindowPrinter(QWidget* parent) : parent_(parent) {}
    void print(const std::vector<xl::Worksheet*>& sheets, bool preview) override {
        if (preview)
            print_worksheets(sheets, true, parent_);
        else
            print_to_default_printer(sheets);
    }

private:
    QWidget* parent_;
};

// A batch run's printer: each job reported as a line, "print Sheet1, Sheet2"
// or "preview Sheet1", with the page count of each sheet.
class ReportingPrinter final : public xl::Printer {
public:
    explicit ReportingPrinter(std::ostream& out) : out_(out) {}
    void print(const std::vector<xl::Worksheet*>& sheets, bool preview) override;

private:
    std::ostream& out_;
};

}  // namespace host
