#!/usr/bin/perl
# Writes cells_writeexcel.xls with Spreadsheet::WriteExcel (libspreadsheet-writeexcel-perl, Debian 12):
# run with perl in this folder.
use strict;
use warnings;
use utf8;
use Spreadsheet::WriteExcel;

sub note {
    my ($length, $word) = @_;
    my $text = '';
    for (my $i = 0; length($text) < $length; $i++) {
        $text .= "$word$i；";
    }
    return substr($text, 0, $length);
}

my $book = Spreadsheet::WriteExcel->new('cells_writeexcel.xls') or die "cannot write: $!";
my $cells = $book->add_worksheet('单元格');
my @names = ('名称', '数量', '小数', '负数', '圆周率');
$cells->write_string(0, $_, $names[$_]) for 0 .. $#names;
$cells->write_string(1, 0, '一号防区');
$cells->write_number(1, 1, 12);
$cells->write_number(1, 2, 0.5);
$cells->write_number(1, 3, -12345678.25);
$cells->write_number(1, 4, 3.14159);
$cells->write_string(2, 0, '');
$cells->write_formula(2, 1, '=TRUE()', undef, 'TRUE');
$cells->write_formula(2, 2, '=1>2', undef, 'FALSE');
$cells->write_formula(2, 3, '=1/0', undef, '#DIV/0!');
$cells->write_formula(2, 4, '=NA()', undef, '#N/A');
my $date = $book->add_format(num_format => 'yyyy-mm-dd hh:mm:ss');
$cells->write_date_time(3, 0, '2024-03-15T13:45:30', $date);
$cells->write_formula(3, 1, '=B2*2', undef, 24);
$cells->write_formula(3, 2, '="door "&B2', undef, 'door 12');
$cells->write_number(4, $_, $_ + 1) for 0 .. 4;
my $notes = $book->add_worksheet('备注');
$notes->write_string(0, 0, note(7000, '第一条备注'));
$notes->write_string(1, 0, note(5000, 'second 第二条'));
$book->close() or die "cannot close: $!";
