// The script of the host's HTML pages, embedded in each page and allowed by
// its hash alone: the filter box over the names of the table of contents,
// and a section opened when a link leads to it or into it. The page reads
// the same without it.
(function () {
    var box = document.getElementById('filter');
    var rows = document.querySelectorAll('#toc tbody tr');
    function openTarget() {
        var id = decodeURIComponent(location.hash.slice(1));
        var target = id && document.getElementById(id);
        // A finding's line lies in its record's closed section.
        var section = target && target.closest('details');
        if (section) section.open = true;
        if (target && target !== section) target.scrollIntoView({block: 'center'});
    }
    window.addEventListener('hashchange', openTarget);
    openTarget();
    if (!box) return;
    box.hidden = false;
    box.addEventListener('input', function () {
        var words = box.value.toLowerCase();
        var shown = 0;
        for (var i = 0; i < rows.length; i++) {
            var row = rows[i];
            var link = row.querySelector('a');
            var match = row.cells[0].textContent.toLowerCase().indexOf(words) >= 0;
            var section = link && document.getElementById(link.hash.slice(1));
            row.hidden = !match;
            if (section) section.hidden = !match;
            if (match) shown++;
        }
        document.getElementById('shown').textContent = words ? shown + ' of ' + rows.length + ' shown' : '';
    });
})();
