# scdoc writes a paragraph macro before every heading, after it, and at the end of every
# indented block, where mandoc -T lint warns that it starts no paragraph. This drops the first
# two and moves the third behind the block's end, which renders the same.
/^\.P$/ {
    if (!after_heading) held = 1
    next
}
/^\.(SH|SS)( |$)/ { held = 0; print; after_heading = 1; next }
/^\.RE$/ { print; after_heading = 0; next }
{
    if (held) print ".P"
    held = 0
    after_heading = 0
    print
}
