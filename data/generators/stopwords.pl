# Prints the stop words of one language of Lingua::StopWords (Debian:
# liblingua-stopwords-perl), one a line in UTF-8, for lexitrak-stopgen.
#   perl stopwords.pl de > words.txt
use strict;
use warnings;
use Lingua::StopWords qw(getStopWords);
binmode STDOUT, ':encoding(UTF-8)';
my $words = getStopWords($ARGV[0], 'UTF-8') or die "no stop words for '$ARGV[0]'\n";
print "$_\n" for sort keys %$words;
